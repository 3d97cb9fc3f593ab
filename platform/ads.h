// The ad-mediation client: the interface the game's ad placements call, the events it sends
// back, and the two clients of our own that stand in for a mediation service.
//
// Events never reach the game inside one of its calls into the client: the client queues
// them and delivers them from a pump component it places in the scene it is attached to, at
// the per-frame hooks of a frame, on the main thread. A listener is told every event; each
// kind of component overrides the handlers it cares about.
//
// VideoAdClient holds what both of ours share: availability, the one video shown at a time
// and its overlay, a panel of the engine's own UI that covers the screen and takes every
// press while a video shows, with a countdown and a close button.
//   SimulatedAdClient (desktop, browser): a video becomes available a few real seconds after
//     initialisation and after each show; it plays for about five real seconds and then pays
//     and closes; the close button ends it early with only the close.
//   ScriptedAdClient (headless runner, tests): nothing happens by itself; SetAvailable,
//     Watch and Close drive it.
// Neither has an interstitial or a banner unit: interstitials are never ready and a load
// fails with a load-failed event.
// Dependencies: the engine's scene and UI.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

struct AdError {
  int code = 0;
  std::string description;
};

// The placement a rewarded video was shown for, with the reward the service configured.
struct AdPlacementInfo {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
};

class AdListener {
 public:
  virtual ~AdListener() = default;

  virtual void BannerAdLoadedEvent() {}
  virtual void BannerAdLoadFailedEvent(const AdError&) {}
  virtual void BannerAdClickedEvent() {}
  virtual void BannerAdScreenPresentedEvent() {}
  virtual void BannerAdScreenDismissedEvent() {}
  virtual void BannerAdLeftApplicationEvent() {}

  virtual void InterstitialAdReadyEvent() {}
  virtual void InterstitialAdLoadFailedEvent(const AdError&) {}
  virtual void InterstitialAdShowSucceededEvent() {}
  virtual void InterstitialAdShowFailedEvent(const AdError&) {}
  virtual void InterstitialAdClickedEvent() {}
  virtual void InterstitialAdOpenedEvent() {}
  virtual void InterstitialAdClosedEvent() {}

  virtual void RewardedVideoAdOpenedEvent() {}
  virtual void RewardedVideoAdClosedEvent() {}
  virtual void RewardedVideoAvailabilityChangedEvent(bool /*canShowAd*/) {}
  virtual void RewardedVideoAdStartedEvent() {}
  virtual void RewardedVideoAdEndedEvent() {}
  virtual void RewardedVideoAdRewardedEvent(const AdPlacementInfo&) {}
  virtual void RewardedVideoAdShowFailedEvent(const AdError&) {}
  virtual void RewardedVideoAdClickedEvent(const AdPlacementInfo&) {}
};

// What the game asks of a mediation client.
class AdClient {
 public:
  virtual ~AdClient() = default;

  // A listener stays registered until removed; remove it before it goes.
  virtual void AddListener(AdListener* listener) = 0;
  virtual void RemoveListener(AdListener* listener) = 0;

  virtual void Init(std::string_view appKey, std::span<const std::string> adUnits) = 0;
  virtual void SetClientSideCallbacks(bool on) = 0;
  virtual std::string GetAdvertiserId() = 0;
  virtual void ValidateIntegration() = 0;
  virtual void DisplayBanner() = 0;

  virtual bool IsInterstitialReady() = 0;
  virtual void LoadInterstitial() = 0;
  virtual void ShowInterstitial(std::string_view placement) = 0;

  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo(std::string_view placement) = 0;

  virtual void OnApplicationPause(bool paused) = 0;

  // The player's words for what a placement's video pays ("Watch to continue"), for a
  // client that draws its own screen over the game; an empty caption forgets them. The
  // placement's name is the service's, not the player's, and is never shown.
  virtual void SetPlacementCaption(std::string_view placement, std::string_view caption) {
    (void)placement;
    (void)caption;
  }
};

// One queued event of the client, as a listener call.
struct AdEvent {
  enum class Kind {
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
    BannerScreenPresented,
    BannerScreenDismissed,
    BannerLeftApplication,
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClicked,
    InterstitialOpened,
    InterstitialClosed,
    RewardedOpened,
    RewardedClosed,
    RewardedAvailabilityChanged,
    RewardedStarted,
    RewardedEnded,
    RewardedRewarded,
    RewardedShowFailed,
    RewardedClicked,
  };
  Kind kind;
  bool available = false;     // RewardedAvailabilityChanged
  AdError error;              // the failure events
  AdPlacementInfo placement;  // RewardedRewarded, RewardedClicked
  void DeliverTo(AdListener& listener) const;

  static AdEvent Of(Kind kind) { return AdEvent{kind, false, {}, {}}; }
  static AdEvent Failure(Kind kind, int code, std::string description) {
    return AdEvent{kind, false, {code, std::move(description)}, {}};
  }
  static AdEvent Availability(bool available) {
    return AdEvent{Kind::RewardedAvailabilityChanged, available, {}, {}};
  }
  static AdEvent Placement(Kind kind, AdPlacementInfo placement) {
    return AdEvent{kind, false, {}, std::move(placement)};
  }
};

class VideoAdClient : public AdClient {
 public:
  using LogSink = Callback<void(const std::string& line)>;
  static constexpr float kVideoSeconds = 5.f;
  static constexpr const char* kRewardName = "Virtual Item";

  explicit VideoAdClient(LogSink log = {});
  ~VideoAdClient() override;
  VideoAdClient(const VideoAdClient&) = delete;
  VideoAdClient& operator=(const VideoAdClient&) = delete;

  // Plays in this scene from now on: sets itself as the scene's ad client and places its
  // pump there. A scene's end detaches it (listeners and the shown video are dropped).
  void Attach(Scene& scene);
  Scene* AttachedScene() const { return scene_; }

  void AddListener(AdListener* listener) override;
  void RemoveListener(AdListener* listener) override;
  void Init(std::string_view appKey, std::span<const std::string> adUnits) override;
  void SetClientSideCallbacks(bool on) override;
  std::string GetAdvertiserId() override;
  void ValidateIntegration() override;
  void DisplayBanner() override;
  bool IsInterstitialReady() override;
  void LoadInterstitial() override;
  void ShowInterstitial(std::string_view placement) override;
  bool IsRewardedVideoAvailable() override;
  void ShowRewardedVideo(std::string_view placement) override;
  void OnApplicationPause(bool paused) override;
  void SetPlacementCaption(std::string_view placement, std::string_view caption) override;
  // The overlay's words for a placement: its caption, or none when the game gave none.
  std::string CaptionOf(std::string_view placement) const;

  bool Initialized() const { return initialized_; }
  bool Available() const { return available_; }
  // The placement of the video shown now, if one is.
  const std::optional<std::string>& Showing() const { return showing_; }
  // The placement of the video shown last (shown now or ended since).
  const std::string& LastPlacement() const { return lastPlacement_; }
  bool Paused() const { return paused_; }
  // The overlay's root while a video shows.
  GameObject* Overlay() const { return overlay_.Get(); }

  // Queues an event as the service would send it; it reaches the listeners at the next pump.
  void Post(AdEvent event);
  // Delivers every queued event, and any the handlers queue meanwhile, in order. Called by
  // the pump once a frame; a test without a scene may call it itself.
  void Pump();
  // Real seconds until a pump would change anything (an event to deliver, the video's
  // countdown, a fill coming in); infinity while the client only waits for the game.
  double SecondsUntilChange() const;

 protected:
  // The end of the video shown now: played to its end (ended, rewarded, closed) or closed
  // early (closed alone). Does nothing while none shows.
  void FinishVideo(bool watched);
  void SetAvailability(bool available);
  // Queues an event of the client's own: of a kind alone (the rest filled in by the caller),
  // a failure to fill, a reward for a placement.
  AdEvent& Post(AdEvent::Kind kind);
  void PostFailure(AdEvent::Kind kind, const char* description);
  void PostReward(const std::string& placement);
  double Now() const;
  void Log(const std::string& line) const;
  // Once a pump, before the queue is delivered.
  virtual void Advance() {}
  // After a video has ended or was closed.
  virtual void VideoFinished() {}
  // Seconds of the countdown left, shown on the overlay.
  virtual float SecondsLeft() const { return kVideoSeconds; }
  // Real seconds until Advance would next change something while no video shows.
  virtual double SecondsUntilAdvance() const;

  bool rewardedUnit_ = false;
  bool paused_ = false;
  double shownAt_ = 0;

 private:
  friend class AdClientPump;
  void ShowOverlay(const std::string& placement);
  void UpdateOverlay();
  void HideOverlay();
  void Detach();

  LogSink log_;
  Scene* scene_ = nullptr;
  class AdClientPump* pump_ = nullptr;
  ObjectRef overlay_;
  ObjectRef countdownText_;
  ObjectRef countdownBar_;
  std::vector<AdListener*> listeners_;
  std::vector<AdEvent> queue_;
  bool pumping_ = false;
  bool initialized_ = false;
  bool clientSideCallbacks_ = false;
  bool available_ = false;
  std::optional<std::string> showing_;
  std::string lastPlacement_;
  std::vector<std::pair<std::string, std::string>> captions_;
};

class SimulatedAdClient : public VideoAdClient {
 public:
  static constexpr float kAvailableAfterSeconds = 3.f;
  using VideoAdClient::VideoAdClient;

  void Init(std::string_view appKey, std::span<const std::string> adUnits) override;
  void OnApplicationPause(bool paused) override;

 protected:
  void Advance() override;
  void VideoFinished() override;
  float SecondsLeft() const override;
  double SecondsUntilAdvance() const override;

 private:
  std::optional<double> availableAt_;
  double pausedAt_ = 0;
};

class ScriptedAdClient : public VideoAdClient {
 public:
  using VideoAdClient::VideoAdClient;

  // The service's availability event.
  void SetAvailable(bool available);
  // The video shown now plays to its end: ended, the reward, the close. With none showing,
  // the reward and the close still come, for the placement shown last: a late or repeated
  // event of the service.
  void Watch();
  // The video shown now is closed early: the close alone (also with none showing).
  void Close();
};

}  // namespace tp
