// The ad-mediation clients of our own: the event queue and its pump, the video overlay, and
// the simulated and scripted timelines.
#include "platform/ads.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui.h"

namespace tp {

namespace {

constexpr int kNoFillCode = 509;  // what mediation services answer when they have no ad

// Accepts exactly eight lowercase hexadecimal digits: "0a1b2c3d" passes, while "0A1B2C3D" and a
// key of seven digits do not.
bool IsAppKey(std::string_view key) {
  return key.size() == 8 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

GameObject& UiRect(Scene& s, std::string name, GameObject* parent, Vec2 pos, Vec2 size) {
  GameObject& o = s.CreateObject(std::move(name), parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

Image& Fill(GameObject& o, SpriteId sprite, Color color, bool takesPresses) {
  auto& img = o.AddComponent<Image>();
  img.sprite = sprite;
  img.color = color;
  img.raycastTarget = takesPresses;
  return img;
}

Text& Caption(GameObject& o, std::string text, float size, Color color) {
  auto& t = o.AddComponent<Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.color = color;
  return t;
}

}  // namespace

// The client's foothold in the scene: pumps its events once a frame, and tells it when the
// scene ends so that it never touches a scene that is gone.
class AdClientPump : public Component {
 public:
  // Cleared by the client when it is destroyed or moves to another scene; a pump left behind then
  // does nothing.
  VideoAdClient* client = nullptr;
  ~AdClientPump() override {
    // Only the client's current pump may detach it. A pump of an earlier scene, destroyed late,
    // would otherwise wipe the listeners and queue of the new one.
    if (client && client->pump_ == this) client->Detach();
  }
  int ExecutionOrder() const override { return -1000; }
  void Update() override {
    if (client && client->pump_ == this) client->Pump();
  }
  double SecondsUntilChange() const override {
    return client && client->pump_ == this ? client->SecondsUntilChange()
                                           : std::numeric_limits<double>::infinity();
  }
};

// Each kind leads to one handler, and only the field that belongs to that kind is passed on. There
// is no default case, so a compiler that checks enum switches can point out a kind added without
// one.
void AdEvent::DeliverTo(AdListener& l) const {
  switch (kind) {
    case Kind::BannerLoaded:
      return l.BannerAdLoadedEvent();
    case Kind::BannerLoadFailed:
      return l.BannerAdLoadFailedEvent(error);
    case Kind::BannerClicked:
      return l.BannerAdClickedEvent();
    case Kind::BannerScreenPresented:
      return l.BannerAdScreenPresentedEvent();
    case Kind::BannerScreenDismissed:
      return l.BannerAdScreenDismissedEvent();
    case Kind::BannerLeftApplication:
      return l.BannerAdLeftApplicationEvent();
    case Kind::InterstitialReady:
      return l.InterstitialAdReadyEvent();
    case Kind::InterstitialLoadFailed:
      return l.InterstitialAdLoadFailedEvent(error);
    case Kind::InterstitialShowSucceeded:
      return l.InterstitialAdShowSucceededEvent();
    case Kind::InterstitialShowFailed:
      return l.InterstitialAdShowFailedEvent(error);
    case Kind::InterstitialClicked:
      return l.InterstitialAdClickedEvent();
    case Kind::InterstitialOpened:
      return l.InterstitialAdOpenedEvent();
    case Kind::InterstitialClosed:
      return l.InterstitialAdClosedEvent();
    case Kind::RewardedOpened:
      return l.RewardedVideoAdOpenedEvent();
    case Kind::RewardedClosed:
      return l.RewardedVideoAdClosedEvent();
    case Kind::RewardedAvailabilityChanged:
      return l.RewardedVideoAvailabilityChangedEvent(available);
    case Kind::RewardedStarted:
      return l.RewardedVideoAdStartedEvent();
    case Kind::RewardedEnded:
      return l.RewardedVideoAdEndedEvent();
    case Kind::RewardedRewarded:
      return l.RewardedVideoAdRewardedEvent(placement);
    case Kind::RewardedShowFailed:
      return l.RewardedVideoAdShowFailedEvent(error);
    case Kind::RewardedClicked:
      return l.RewardedVideoAdClickedEvent(placement);
  }
}

VideoAdClient::VideoAdClient(LogSink log) : log_(std::move(log)) {}

VideoAdClient::~VideoAdClient() {
  // The pump belongs to the scene and can outlive the client, so its pointer back is cut here.
  if (pump_) pump_->client = nullptr;
  // The scene may have been given another client since; that one is left in place.
  if (scene_ && scene_->services.ads == this) scene_->services.ads = nullptr;
}

// Attaching starts from an empty state, so Init and AddListener have to come after it: whatever
// was registered or initialised before is dropped by Detach. The order inside matters too, since
// HideOverlay and the services check still need the old scene_, which Detach clears.
void VideoAdClient::Attach(Scene& scene) {
  // Cut loose first, so that the old pump's destructor, whenever it runs, finds no client to
  // detach.
  if (pump_) pump_->client = nullptr;
  // The scene left behind, if it lives on, keeps no video and no client.
  HideOverlay();
  if (scene_ && scene_->services.ads == this) scene_->services.ads = nullptr;
  Detach();
  scene_ = &scene;
  scene.services.ads = this;
  GameObject& o = scene.CreateObject("AdClient");
  pump_ = &o.AddComponent<AdClientPump>();
  pump_->client = this;
}

// Forgets the scene and all that was tied to it. The log, the captions and the last placement
// survive. pumping_ is left alone as well: a handler can end the scene in the middle of Pump,
// which then resets the flag itself on its way out.
void VideoAdClient::Detach() {
  // A new scene is a new run of the app: the service starts over with it.
  scene_ = nullptr;
  pump_ = nullptr;
  // The references are only dropped here, not destroyed, because the scene may be on its way out;
  // Attach hides the overlay itself before it gets this far.
  overlay_ = {};
  countdownText_ = {};
  countdownBar_ = {};
  listeners_.clear();
  queue_.clear();
  initialized_ = false;
  rewardedUnit_ = false;
  available_ = false;
  paused_ = false;
  showing_.reset();
}

void VideoAdClient::AddListener(AdListener* listener) {
  // A null or repeated registration is ignored, so a listener added twice still hears each event
  // once.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void VideoAdClient::RemoveListener(AdListener* listener) {
  std::erase(listeners_, listener);
}

void VideoAdClient::Init(std::string_view appKey, std::span<const std::string> adUnits) {
  // A refused key returns before any state changes, and nothing is queued for the listeners; the
  // log line is the only sign.
  if (!IsAppKey(appKey)) {
    Log("ads client: init refused, the application key is malformed");
    return;
  }
  initialized_ = true;
  rewardedUnit_ = std::find(adUnits.begin(), adUnits.end(), "rewardedvideo") != adUnits.end();
  Log(std::string("ads client: initialised, rewarded video unit ") +
      (rewardedUnit_ ? "on" : "off") + ", no interstitial or banner unit");
}

void VideoAdClient::SetClientSideCallbacks(bool on) {
  clientSideCallbacks_ = on;
  Log(std::string("ads client: client-side callbacks ") + (on ? "on" : "off"));
}

std::string VideoAdClient::GetAdvertiserId() {
  // The id a device reports when the player has limited ad tracking.
  return "00000000-0000-0000-0000-000000000000";
}

void VideoAdClient::ValidateIntegration() {
  Log("ads client: integration is our own video client; no network adapters");
}

void VideoAdClient::DisplayBanner() {
  Log("ads client: no banner is loaded, nothing to display");
}

bool VideoAdClient::IsInterstitialReady() {
  return false;
}

void VideoAdClient::LoadInterstitial() {
  PostFailure(AdEvent::Kind::InterstitialLoadFailed, "no interstitial unit is initialised");
}

void VideoAdClient::ShowInterstitial(std::string_view placement) {
  Log("ads client: no interstitial ready for " + std::string(placement));
  PostFailure(AdEvent::Kind::InterstitialShowFailed, "no interstitial is ready");
}

bool VideoAdClient::IsRewardedVideoAvailable() {
  // The second test matters when availability is set again during a video: available_ is then
  // true, but no second video can start.
  return available_ && !showing_;
}

void VideoAdClient::ShowRewardedVideo(std::string_view placement) {
  // A refusal changes nothing about a video already running; the caller learns of it from the
  // queued event at a later delivery.
  if (showing_ || !available_) {
    PostFailure(AdEvent::Kind::RewardedShowFailed,
                showing_ ? "a video is showing already" : "no video is available");
    return;
  }
  // The placement and the start time are set before the overlay is built, because UpdateOverlay
  // does nothing without the first and a client's countdown may be reckoned from the second.
  showing_ = std::string(placement);
  lastPlacement_ = *showing_;
  shownAt_ = Now();
  Log("ads client: showing a rewarded video for " + lastPlacement_);
  Post(AdEvent::Kind::RewardedOpened);
  // available_ drops at once, so a second request in the same frame is refused, while the
  // listeners hear of it between the opened and the started event.
  SetAvailability(false);
  Post(AdEvent::Kind::RewardedStarted);
  ShowOverlay(lastPlacement_);
}

void VideoAdClient::OnApplicationPause(bool paused) {
  paused_ = paused;
}

void VideoAdClient::SetPlacementCaption(std::string_view placement, std::string_view caption) {
  // Removing the old entry first keeps at most one caption per placement, and an empty caption
  // simply ends here as a removal.
  std::erase_if(captions_, [&](const auto& c) { return c.first == placement; });
  if (!caption.empty()) captions_.emplace_back(placement, caption);
}

std::string VideoAdClient::CaptionOf(std::string_view placement) const {
  for (const auto& [name, caption] : captions_)
    if (name == placement) return caption;
  return {};
}

void VideoAdClient::Post(AdEvent event) {
  queue_.push_back(std::move(event));
}

// The client's own events are made in place in the queue: an AdEvent built and moved at
// each call made the page's wasm 0.2 KB larger.
AdEvent& VideoAdClient::Post(AdEvent::Kind kind) {
  // The reference points into the queue's vector and holds only until the queue next changes, so
  // callers fill in the event straight away.
  AdEvent& e = queue_.emplace_back();
  e.kind = kind;
  return e;
}

void VideoAdClient::PostFailure(AdEvent::Kind kind, const char* description) {
  // Failures queued here share one code; the description is what tells them apart.
  AdError& error = Post(kind).error;
  error.code = kNoFillCode;
  error.description = description;
}

void VideoAdClient::PostReward(const std::string& placement) {
  AdPlacementInfo& info = Post(AdEvent::Kind::RewardedRewarded).placement;
  info.placementName = placement;
  info.rewardName = kRewardName;
  info.rewardAmount = 1;
}

// One frame's work: the timeline moves first, then the countdown is redrawn, then the events go
// out. A video that ends in Advance therefore has its reward and close delivered in the same pump.
// A handler that calls Pump again returns at once, and the outer loop goes on with whatever it
// queued.
void VideoAdClient::Pump() {
  if (pumping_) return;
  pumping_ = true;
  Advance();
  UpdateOverlay();
  // Handlers may queue more (a load after a close): those come in the same pump, in order.
  // The bound keeps a handler that answers every event with another from hanging a frame.
  for (size_t delivered = 0; !queue_.empty() && delivered < 1000; ++delivered) {
    // Taken out of the queue before delivery, since a handler may post more events and move the
    // vector's storage, or clear the queue by ending the scene.
    const AdEvent e = std::move(queue_.front());
    queue_.erase(queue_.begin());
    // The loop walks a copy because handlers may change listeners_. A listener added during an
    // event first hears the next one.
    const std::vector<AdListener*> snapshot = listeners_;
    for (AdListener* l : snapshot)
      // A handler may remove a listener, or end the scene and every listener with it.
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) e.DeliverTo(*l);
  }
  pumping_ = false;
}

double VideoAdClient::SecondsUntilChange() const {
  // Events left over by the bound in Pump keep the queue non-empty, so the next pump is due at
  // once. A running video also gives 0, as its bar moves every frame; a paused one does not.
  if (!queue_.empty() || (showing_ && !paused_)) return 0;
  return SecondsUntilAdvance();
}

double VideoAdClient::SecondsUntilAdvance() const {
  return std::numeric_limits<double>::infinity();
}

void VideoAdClient::FinishVideo(bool watched) {
  if (!showing_) return;
  // Copied because the reset below destroys the string. With showing_ empty, a second call returns
  // at the top, so one showing pays at most once.
  const std::string placement = *showing_;
  showing_.reset();
  HideOverlay();
  Log(std::string("ads client: video for ") + placement +
      (watched ? " played to its end" : " closed early"));
  if (watched) {
    Post(AdEvent::Kind::RewardedEnded);
    PostReward(placement);
  }
  Post(AdEvent::Kind::RewardedClosed);
  // Called last, with the close already queued: an event posted from this hook would follow the
  // close.
  VideoFinished();
}

void VideoAdClient::SetAvailability(bool available) {
  // The new value counts at once for IsRewardedVideoAvailable, and the event is queued even when
  // the value has not changed.
  available_ = available;
  Post(AdEvent::Kind::RewardedAvailabilityChanged).available = available;
}

double VideoAdClient::Now() const {
  // Without a scene the clock stands at 0, so no timeline moves.
  return scene_ ? scene_->time.realTime : 0.0;
}

void VideoAdClient::Log(const std::string& line) const {
  if (log_) log_(line);
}

void VideoAdClient::ShowOverlay(const std::string& placement) {
  HideOverlay();
  // Without a scene the video still counts as showing; it just has no picture.
  if (!scene_) return;
  Scene& s = *scene_;
  const SpriteId panel = s.sprites().Find("panel");
  // A root of its own, made last, so it is drawn over everything and takes every press: laid
  // out on the play view, it shades the whole screen (with the flat shade where the game has
  // one, whose corners are not rounded).
  GameObject& root = UiRect(s, "AdVideoOverlay", nullptr, {0, 0}, {1080, 1920});
  root.GetComponent<RectTransform>()->frame = RectTransform::Frame::Play;
  root.GetComponent<RectTransform>()->bleed = RectTransform::kBleedAll;
  const SpriteId shade = s.sprites().Find("shade");
  Fill(root, shade != kNoSprite ? shade : panel, {0.02f, 0.01f, 0.08f, 0.94f}, true);
  GameObject& frame = UiRect(s, "AdVideoFrame", &root, {0, 40}, {900, 1220});
  Fill(frame, panel, Color::Rgb(0x3a2a8c), true);
  Caption(UiRect(s, "AdVideoTitle", &frame, {0, 500}, {800, 100}), "Video", 72,
          Color::Rgb(0xffffff));
  Caption(UiRect(s, "AdVideoPlacement", &frame, {0, 415}, {800, 50}), CaptionOf(placement), 38,
          Color::Rgb(0xffd66b));
  GameObject& screen = UiRect(s, "AdVideoScreen", &frame, {0, 110}, {780, 460});
  Fill(screen, panel, Color::Rgb(0x140c3c), true);
  GameObject& count = UiRect(s, "AdVideoCountdown", &screen, {0, 0}, {400, 260});
  // Left empty here; the UpdateOverlay call at the end puts in the first number, so the overlay
  // never appears without one.
  Caption(count, "", 220, Color::Rgb(0xffffff));
  GameObject& track = UiRect(s, "AdVideoBarTrack", &frame, {0, -160}, {780, 28});
  Fill(track, panel, Color::Rgb(0x241a5e), false);
  // Same place and size as the track and made after it, so it covers the track; as its fill
  // shrinks, the track shows through.
  GameObject& bar = UiRect(s, "AdVideoBar", &frame, {0, -160}, {780, 28});
  Fill(bar, panel, Color::Rgb(0x2f8cff), false);
  Caption(UiRect(s, "AdVideoHint", &frame, {0, -250}, {800, 50}), "The reward comes at the end", 36,
          Color::Rgb(0xd8d2ff));
  GameObject& close = UiRect(s, "AdVideoCloseButton", &frame, {0, -450}, {640, 120});
  Fill(close, panel, Color::Rgb(0x8a84a8), true);
  auto& button = close.AddComponent<Button>();
  button.handler = "AdVideoClose";
  // Only this showing's button ends it: an overlay left in a scene the client has moved on
  // from ends nothing.
  button.onClick = [this, shown = root.Ref()] {
    if (overlay_ == shown) FinishVideo(false);
  };
  Caption(UiRect(s, "Label", &close, {0, 0}, {600, 90}), "Close", 120 * 0.36f,
          Color::Rgb(0xffffff));
  overlay_ = root.Ref();
  countdownText_ = count.Ref();
  countdownBar_ = bar.Ref();
  // Needs the references set just above, through which it finds the text and the bar.
  UpdateOverlay();
}

void VideoAdClient::UpdateOverlay() {
  if (!showing_) return;
  // An overdue video can have a negative time left, which would give the bar a negative fill.
  const float left = std::max(0.f, SecondsLeft());
  // Rounded up, so the count starts at 5 and reaches 0 only when the time is up: with 3.2 seconds
  // left it reads "4" and the bar is filled to 0.64.
  if (auto* t = countdownText_.Get<Text>())
    t->text = std::to_string(static_cast<int>(std::ceil(left)));
  if (auto* img = countdownBar_.Get<Image>()) img->fillAmount = left / kVideoSeconds;
}

void VideoAdClient::HideOverlay() {
  if (scene_) scene_->Destroy(overlay_);
  // Clearing this also disarms the old close button, whose handler compares its own root with
  // overlay_.
  overlay_ = {};
  countdownText_ = {};
  countdownBar_ = {};
}

// --- The simulated client.

void SimulatedAdClient::Init(std::string_view appKey, std::span<const std::string> adUnits) {
  VideoAdClient::Init(appKey, adUnits);
  // The base call above decides whether the key is accepted and a rewarded unit is present. An
  // Init at 10 seconds sets the first video for 13, and repeating it starts the wait again.
  if (Initialized() && rewardedUnit_) availableAt_ = Now() + kAvailableAfterSeconds;
}

void SimulatedAdClient::OnApplicationPause(bool paused) {
  // A repeated pause must not move pausedAt_, or the time away before it would be lost; a repeated
  // resume must not shift the times twice.
  if (paused == paused_) return;
  if (paused) {
    pausedAt_ = Now();
  } else {
    // The video and the next fill stand still while the app is away.
    const double away = Now() - pausedAt_;
    // Shown at 10, paused at 12 and resumed at 20, the video counts as shown at 18: 3 seconds were
    // left at the pause and 3 are left now.
    shownAt_ += away;
    if (availableAt_) *availableAt_ += away;
  }
  // Comes last because it sets paused_, which the comparison at the top reads.
  VideoAdClient::OnApplicationPause(paused);
}

void SimulatedAdClient::Advance() {
  if (paused_) return;
  if (Showing()) {
    if (SecondsLeft() <= 0.f) FinishVideo(true);
    // While a video shows, a fill that is due waits; it is looked at again in a later pump.
    return;
  }
  if (availableAt_ && Now() >= *availableAt_) {
    // Cleared so that one wait gives one availability event; the next wait starts when a video
    // finishes.
    availableAt_.reset();
    SetAvailability(true);
  }
}

void SimulatedAdClient::VideoFinished() {
  // The wait runs from the end of the video, not its start, and is the same whether it was watched
  // or closed early.
  if (rewardedUnit_) availableAt_ = Now() + kAvailableAfterSeconds;
}

double SimulatedAdClient::SecondsUntilAdvance() const {
  // Advance does nothing while paused, so an overdue fill would otherwise report 0 again and again
  // for no effect.
  if (paused_ || !availableAt_) return std::numeric_limits<double>::infinity();
  // An overdue fill gives 0 rather than a negative time.
  return std::max(0.0, *availableAt_ - Now());
}

float SimulatedAdClient::SecondsLeft() const {
  // While paused, shownAt_ has not been shifted yet, so the clock is held at the moment of the
  // pause to keep the countdown still.
  const double now = paused_ ? pausedAt_ : Now();
  return static_cast<float>(kVideoSeconds - (now - shownAt_));
}

// --- The scripted client.

void ScriptedAdClient::SetAvailable(bool available) {
  SetAvailability(available);
}

void ScriptedAdClient::Watch() {
  if (Showing()) return FinishVideo(true);
  // Queued directly, without an ended event and without touching the overlay. Before any video was
  // shown, the placement name is empty.
  PostReward(LastPlacement());
  Post(AdEvent::Kind::RewardedClosed);
}

void ScriptedAdClient::Close() {
  if (Showing()) return FinishVideo(false);
  Post(AdEvent::Kind::RewardedClosed);
}

}  // namespace tp
