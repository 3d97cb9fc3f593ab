// The ad placements: AdMediationController starts the ad client once a run and passes the
// app's pause on to it; ShowInterstitialVideoScript asks for interstitials at their moments
// (none is ever ready: no interstitial unit is initialised, so each request asks for a
// load); ShowRewardedVideoScript shows the rewarded videos the player picks, keeps the three
// video buttons in step with availability and pays the rewards.
//
// Each request the game makes is also recorded in the scene's call log ("ads:rewarded:
// Game_Over", "ads:interstitial:load", "ads:reward:Powerup_Hammer" when one is paid).
// A rewarded video pays at most once, only for the placement the game asked for and only
// before its close: the client's events may come late, twice or in another order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ads.h"
#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

// A component that hears the ad client's events from its start until it goes.
class AdListenerComponent : public AdListener {
 public:
  AdListenerComponent() = default;
  // A copy is a new listener, not registered until its own start.
  AdListenerComponent(const AdListenerComponent&) : AdListener() {}
  AdListenerComponent& operator=(const AdListenerComponent&) = delete;
  ~AdListenerComponent() override { Unregister(); }

 protected:
  // The client outlives the scenes it plays in, so the pointer is good until Unregister.
  void Register(AdClient* client);
  void Unregister();

 private:
  AdClient* client_ = nullptr;
};

class AdMediationController : public Component, public AdListenerComponent {
 public:
  static constexpr const char* kRewardedUnit = "rewardedvideo";

  void Start() override;
  // The app left (true) or came back (false).
  void OnApplicationPause(bool isPaused) override;
  void BanerShow();

  void BannerAdLoadedEvent() override;
  void BannerAdLoadFailedEvent(const AdError& error) override;
  void BannerAdClickedEvent() override;
  void BannerAdScreenPresentedEvent() override;
  void BannerAdScreenDismissedEvent() override;
  void BannerAdLeftApplicationEvent() override;
};

class ShowInterstitialVideoScript : public Component, public AdListenerComponent {
 public:
  void Start() override;
  void ShowInterstitialVideo(std::string_view placementName);
  void ShowInterstitialVideoStartButtonClicked() { ShowInterstitialVideo("Startup"); }
  void ShowInterstitialVideoLevelCompleteButtonClicked() {
    ShowInterstitialVideo("Level_Complete");
  }
  void ShowInterstitialVideoAchievementsButtonClicked() { ShowInterstitialVideo("Achievements"); }
  void ShowInterstitialVideoGameOverButtonClicked() { ShowInterstitialVideo("Game_Over"); }

  void InterstitialAdClosedEvent() override;

 private:
  void Load();
};

class ShowRewardedVideoScript : public Component, public AdListenerComponent {
 public:
  ObjectRef adButtonContinue;  // the loss panel's continue for a video
  ObjectRef adButtonByHummer;  // the hammer shop's hammer for a video
  ObjectRef adButtonX3Reward;  // the level reward tripled for a video
  // What the videos pay, connected by the scene: the board, the wallet and the celebration
  // sit above the services, so the placements hold no reference to them. One not connected
  // pays nothing.
  struct Rewards {
    // A round that is lost and at rest, with its loss panel up: the only one a continue is
    // for.
    Callback<bool()> roundAwaitsContinue;
    Callback<void()> continueRound;  // the round goes on
    Callback<void()> hammer;         // one hammer more
    Callback<void()> tripleReward;   // the celebration's reward, tripled
  } rewards;
  bool x3Reward = false;

  // Each rewarded placement with the words its video's overlay shows the player.
  static const std::pair<const char*, const char*> kRewardedCaptions[3];

  void Start() override;
  void ShowRewardedVideoButtonClicked(std::string_view placementName);
  void ShowRewardedVideoGameOverButtonClicked() { ShowRewardedVideoButtonClicked("Game_Over"); }
  void ShowRewardedVideoPowerupHammerButtonClicked() {
    ShowRewardedVideoButtonClicked("Powerup_Hammer");
  }
  void ShowRewardedVideoGetX3RewardButtonClicked() { ShowRewardedVideoButtonClicked("X3_Reward"); }

  void RewardedVideoAdOpenedEvent() override;
  void RewardedVideoAdClosedEvent() override;
  void RewardedVideoAvailabilityChangedEvent(bool canShowAd) override;
  void RewardedVideoAdStartedEvent() override;
  void RewardedVideoAdEndedEvent() override;
  void RewardedVideoAdRewardedEvent(const AdPlacementInfo& ssp) override;
  void RewardedVideoAdShowFailedEvent(const AdError& error) override;
  void RewardedVideoAdClickedEvent(const AdPlacementInfo& ssp) override;

  // The placement of the video asked for and not yet closed.
  const std::optional<std::string>& Pending() const { return pending_; }

 private:
  // The three video buttons shown (a video is available) or hidden.
  void ShowVideoButtons(bool shown);
  // A continue bought by a video is for a round that is lost and at rest, with its panel
  // up and not closing.
  bool RoundAwaitsContinue() const;
  std::optional<std::string> pending_;
  bool paid_ = false;
};

}  // namespace tp
