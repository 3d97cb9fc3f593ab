#include "services/AdPlacements.h"

#include <string>

#include "platform/config.h"
#include "platform/ui.h"

namespace tp {

namespace {

void Debug(const Component& c, const std::string& line) {
  if (const auto& log = c.scene().services.log) log("ads: " + line);
}

// The ad application key when it is given and well formed; none: the client stays off.
const std::optional<std::string>* AdKey(const Component& c) {
  const AppConfig* config = c.scene().services.config;
  return config ? &config->Get(ConfigKey::AdAppKey) : nullptr;
}

void Record(const Component& c, std::string call) {
  if (CallLog* log = c.scene().services.calls) log->Record(std::move(call));
}

std::string ErrorText(const AdError& e) {
  return "code " + std::to_string(e.code) + ", " + e.description;
}

}  // namespace

void AdListenerComponent::Register(AdClient* client) {
  Unregister();
  client_ = client;
  if (client_) client_->AddListener(this);
}

void AdListenerComponent::Unregister() {
  if (client_) client_->RemoveListener(this);
  client_ = nullptr;
}

// --- AdMediationController

void AdMediationController::Start() {
  AdClient* client = scene().services.ads;
  if (!client) {
    Debug(*this, "no ad client on this platform; no video will show");
    return;
  }
  // Without a well-formed key the client is never started, and the configuration's one line
  // has said so: its start-up would only add lines about a service that stays off.
  const std::optional<std::string>* key = AdKey(*this);
  if (!key || !*key) {
    Register(client);
    return;
  }
  Debug(*this, "start-up");
  client->SetClientSideCallbacks(true);
  Debug(*this, "advertiser id " + client->GetAdvertiserId());
  Debug(*this, "validating the integration");
  client->ValidateIntegration();
  Debug(*this, "engine: our own, C++ " + std::to_string(__cplusplus));
  Register(client);
  Debug(*this, "initialising");
  const std::string units[] = {kRewardedUnit};
  client->Init(**key, units);
  Record(*this, std::string("ads:init:") + kRewardedUnit);
}

void AdMediationController::OnApplicationPause(bool isPaused) {
  Debug(*this, std::string("application pause ") + (isPaused ? "true" : "false"));
  if (AdClient* client = scene().services.ads) client->OnApplicationPause(isPaused);
}

void AdMediationController::BanerShow() {
  Record(*this, "ads:banner");
  if (AdClient* client = scene().services.ads) client->DisplayBanner();
}

void AdMediationController::BannerAdLoadedEvent() {
  Debug(*this, "banner loaded");
}
void AdMediationController::BannerAdLoadFailedEvent(const AdError& error) {
  Debug(*this, "banner load failed: " + ErrorText(error));
}
void AdMediationController::BannerAdClickedEvent() {
  Debug(*this, "banner clicked");
}
void AdMediationController::BannerAdScreenPresentedEvent() {
  Debug(*this, "banner screen presented");
}
void AdMediationController::BannerAdScreenDismissedEvent() {
  Debug(*this, "banner screen dismissed");
}
void AdMediationController::BannerAdLeftApplicationEvent() {
  Debug(*this, "banner left the application");
}

// --- ShowInterstitialVideoScript

void ShowInterstitialVideoScript::Start() {
  Register(scene().services.ads);
  Load();
}

void ShowInterstitialVideoScript::Load() {
  Record(*this, "ads:interstitial:load");
  if (AdClient* client = scene().services.ads) client->LoadInterstitial();
}

void ShowInterstitialVideoScript::ShowInterstitialVideo(std::string_view placementName) {
  Record(*this, "ads:interstitial:" + std::string(placementName));
  AdClient* client = scene().services.ads;
  if (client && client->IsInterstitialReady()) {
    client->ShowInterstitial(placementName);
    return;
  }
  Load();
  Debug(*this, "no interstitial available for " + std::string(placementName));
}

void ShowInterstitialVideoScript::InterstitialAdClosedEvent() {
  Load();
}

// --- ShowRewardedVideoScript

const std::pair<const char*, const char*> ShowRewardedVideoScript::kRewardedCaptions[3] = {
    {"Game_Over", "Watch to continue"},
    {"Powerup_Hammer", "Watch for a hammer"},
    {"X3_Reward", "Watch for 3× coins"},
};

void ShowRewardedVideoScript::Start() {
  if (const auto* key = AdKey(*this); key && *key) Debug(*this, "rewarded placements start");
  AdClient* client = scene().services.ads;
  Register(client);
  // A client that covers the screen while its video plays tells the player what the video
  // pays in these words; the placements' names are the service's own.
  if (client)
    for (const auto& [placement, caption] : kRewardedCaptions)
      client->SetPlacementCaption(placement, caption);
  // A video button promises a video: it shows only once the client has one. Its event says
  // when that changes; until then its answer now decides (no client, or one left unstarted
  // for want of a key, has none).
  ShowVideoButtons(client && client->IsRewardedVideoAvailable());
}

void ShowRewardedVideoScript::ShowVideoButtons(bool shown) {
  for (const ObjectRef& button : {adButtonContinue, adButtonByHummer, adButtonX3Reward})
    if (GameObject* o = button.Get()) {
      o->SetActive(shown);
      // The panel's other buttons close up, or make room, at once.
      StackLayout::ArrangeAround(*o);
    }
}

void ShowRewardedVideoScript::ShowRewardedVideoButtonClicked(std::string_view placementName) {
  Debug(*this, "rewarded button pressed for " + std::string(placementName));
  Record(*this, "ads:rewarded:" + std::string(placementName));
  x3Reward = false;
  AdClient* client = scene().services.ads;
  if (client && client->IsRewardedVideoAvailable()) {
    // Whatever an earlier video still owes is forfeit: only this one can pay now.
    pending_ = std::string(placementName);
    paid_ = false;
    client->ShowRewardedVideo(placementName);
    return;
  }
  Debug(*this, "no rewarded video available");
}

void ShowRewardedVideoScript::RewardedVideoAvailabilityChangedEvent(bool canShowAd) {
  Debug(*this, std::string("rewarded availability ") + (canShowAd ? "true" : "false"));
  ShowVideoButtons(canShowAd);
}

bool ShowRewardedVideoScript::RoundAwaitsContinue() const {
  if (!rewards.roundAwaitsContinue || !rewards.roundAwaitsContinue()) return false;
  // The panel's buttons stop taking presses as it starts to close.
  if (const auto* b = adButtonContinue.Get<Button>(); b && !b->interactable) return false;
  return true;
}

void ShowRewardedVideoScript::RewardedVideoAdRewardedEvent(const AdPlacementInfo& ssp) {
  Debug(*this, "rewarded " + std::to_string(ssp.rewardAmount) + " " + ssp.rewardName + " for " +
                   ssp.placementName);
  const bool forThisVideo = pending_ && *pending_ == ssp.placementName;
  // A repeat of the reward already paid changes nothing; any other reward undoes the triple.
  if (forThisVideo && paid_) {
    Debug(*this, "reward paid already; nothing more paid");
    return;
  }
  x3Reward = false;
  if (!forThisVideo) {
    Debug(*this, "no video open for this reward; nothing paid");
    return;
  }
  paid_ = true;
  if (ssp.placementName == "Game_Over") {
    if (!RoundAwaitsContinue()) {
      Debug(*this, "no lost round to continue; nothing paid");
      return;
    }
    Record(*this, "ads:reward:Game_Over");
    if (rewards.continueRound) rewards.continueRound();
  } else if (ssp.placementName == "Powerup_Hammer") {
    Record(*this, "ads:reward:Powerup_Hammer");
    if (rewards.hammer) rewards.hammer();
  } else if (ssp.placementName == "X3_Reward") {
    x3Reward = true;  // paid when the video closes
  }
}

void ShowRewardedVideoScript::RewardedVideoAdClosedEvent() {
  Debug(*this, "rewarded video closed");
  const bool tripled = x3Reward && pending_ && *pending_ == "X3_Reward";
  pending_.reset();
  // Cleared once paid, so that a second close pays nothing more.
  x3Reward = false;
  if (!tripled) return;
  Record(*this, "ads:reward:X3_Reward");
  if (rewards.tripleReward) rewards.tripleReward();
}

void ShowRewardedVideoScript::RewardedVideoAdOpenedEvent() {
  Debug(*this, "rewarded video opened");
}
void ShowRewardedVideoScript::RewardedVideoAdStartedEvent() {
  Debug(*this, "rewarded video started");
}
void ShowRewardedVideoScript::RewardedVideoAdEndedEvent() {
  Debug(*this, "rewarded video ended");
}
void ShowRewardedVideoScript::RewardedVideoAdShowFailedEvent(const AdError& error) {
  Debug(*this, "rewarded video failed to show: " + ErrorText(error));
  // A video that never showed will not close: nothing more can pay for it.
  pending_.reset();
}
void ShowRewardedVideoScript::RewardedVideoAdClickedEvent(const AdPlacementInfo& ssp) {
  Debug(*this, "rewarded video clicked: " + ssp.rewardName);
}

}  // namespace tp
