/*
 * Runs the level-complete celebration as a state machine over step_. Signals from clips, skeleton
 * events and the player's choice move it forward, and each is ignored unless step_ is the one it
 * belongs to, so a late or repeated signal cannot run a step twice. Two counters hold celebrations
 * still to come: owed_ for levels of an earlier run, handed over by CelebrateOwed, and waiting_
 * for those queued behind a running celebration, which EndAnimation starts one at a time.
 */
#include "effects/WinAnimationManager.h"

#include <utility>

#include "effects/CoinFlightManager.h"
#include "effects/LevelUpTextController.h"
#include "menus/RateUsManager.h"
#include "platform/skeleton.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "saves/SaveProgressController.h"
#include "services/AdPlacements.h"
#include "services/SoundController.h"

namespace tp {

namespace {

void SetActive(const ObjectRef& ref, bool active) {
  if (GameObject* o = ref.Get()) o->SetActive(active);
}

void SetTrack(const ObjectRef& skeleton, std::string_view animation, bool loop) {
  if (auto* s = skeleton.Get<SkeletonAnimation>()) s->SetAnimation(0, animation, loop);
}

}  // namespace

void WinAnimationManager::Start() {
  const ObjectRef self = gameObject().Ref();
  // The subscriptions last for the manager's life: a handler of a gone manager is skipped.
  if (auto* gift = giftBoxSkeletonAnimation.Get<SkeletonAnimation>())
    gift->Subscribe(
        [self](const SkeletonTrackEntry& entry, const SkeletonEvent& e) {
          if (auto* w = self.Get<WinAnimationManager>()) w->HandleGiftBoxEvent(entry, e);
        },
        self);
  if (auto* hero = heroJumpAnimation.Get<SkeletonAnimation>())
    hero->Subscribe(
        [self](const SkeletonTrackEntry& entry, const SkeletonEvent& e) {
          if (auto* w = self.Get<WinAnimationManager>()) w->HandleHeroJumpEvent(entry, e);
        },
        self);
  // Rewards earned in an earlier run and never collected: the player gets the choice again.
  if (auto* dm = dataManager.Get<DataManagerController>()) owed_ = dm->LevelRewardsDue();
  CelebrateOwed();
}

// Polled, because Start may find the menu still open or the hold in force; with owed_ at 0 the
// call returns at once.
void WinAnimationManager::Update() {
  CelebrateOwed();
}

// A missing menu counts as not covering, so the owed celebrations do not wait for it.
bool WinAnimationManager::MenuCovers() const {
  const GameObject* menu = mainMenu.Get();
  return menu && menu->activeInHierarchy();
}

void WinAnimationManager::CelebrateOwed() {
  if (owed_ <= 0 || MenuCovers() || (holdCelebrations && holdCelebrations())) return;
  // Cleared first, so the next Update does not start the same celebrations again. With 3 owed, one
  // starts now and 2 go to waiting_; if a celebration is already running, WinAnimationStart adds
  // the first to waiting_ itself and all 3 wait.
  const int owed = std::exchange(owed_, 0);
  WinAnimationStart();
  waiting_ += owed - 1;
}

std::string_view WinAnimationManager::Phase() const {
  switch (step_) {
    case Step::Idle:
      return {};
    case Step::CaptionIn:
      return "captionIn";
    case Step::Bar:
      return "bar";
    case Step::HeroJump:
      return "heroJump";
    case Step::GiftOpening:
      return "giftOpening";
    case Step::Choice:
      return "choice";
    case Step::GiftClosing:
      return "giftClosing";
  }
  return {};
}

void WinAnimationManager::WinAnimationStart() {
  if (CallLog* log = scene().services.calls) log->Record("win:WinAnimationStart");
  // A level completed while the last celebration still runs waits for it to end: its level
  // is stored already, and its own celebration moves the shown numbers on and pays it.
  if (step_ != Step::Idle) {
    ++waiting_;
    return;
  }
  step_ = Step::CaptionIn;
  SetActive(blockerPanel, true);
  if (auto* caption = levelUp.Get<LevelUpTextController>()) caption->OnAnimation();
}

void WinAnimationManager::StartChangeLevelAnimation() {
  if (step_ != Step::CaptionIn) return;
  step_ = Step::Bar;
  if (auto* bar = LevelProgressBarImage.Get<LevelProgressBarrImageController>())
    bar->LevelUpAnimation();
}

void WinAnimationManager::OnLevelUpAnimationTriggered() {
  if (step_ != Step::Bar) return;
  // The shown level numbers change here, at the bar clip's event, and not when the level is
  // completed.
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->SetDisplayLevelUpParam();
  HeroJumpAnimation();
}

void WinAnimationManager::HeroJumpAnimation() {
  step_ = Step::HeroJump;
  if (auto* s = soundManager.Get<SoundController>()) s->LevelUpAnimationSoundPlay();
  // The hero shows from its jump to the end of the celebration.
  SetActive(heroJumpAnimation, true);
  // Played once, not looped: the next step comes from an event of this animation, matched in
  // HandleHeroJumpEvent.
  SetTrack(heroJumpAnimation, "idle", false);
}

void WinAnimationManager::HandleHeroJumpEvent(const SkeletonTrackEntry&, const SkeletonEvent& e) {
  if (e.name != heroJumpEndTrigger || step_ != Step::HeroJump) return;
  step_ = Step::GiftOpening;
  SetActive(giftBoxAnimationObject, true);
  SetTrack(giftBoxSkeletonAnimation, "gift_2", false);
}

void WinAnimationManager::HandleGiftBoxEvent(const SkeletonTrackEntry&, const SkeletonEvent& e) {
  if (e.name == giftBoxShowTrigger && step_ == Step::GiftOpening) {
    step_ = Step::Choice;
    if (auto* coins = coinsUp.Get<CoinFlightManager>()) coins->CoinIdle();
    // Loops because the player may take any time to choose; only CoinUpAnimation or X3Reward leads
    // on from here.
    SetTrack(giftBoxSkeletonAnimation, "gift_2_idle", true);
    SetActive(unBlockerPanel, true);
  }
  // This compares an event's name, though the value equals that of the animation PayReward plays.
  // The step check keeps such an event from ending a celebration before the reward is paid.
  if (e.name == giftBoxHideTrigger && step_ == Step::GiftClosing) EndAnimation();
}

void WinAnimationManager::PayReward(int coins, bool tripled) {
  // Leaving Choice first closes the guard in CoinUpAnimation and X3Reward, so a second press pays
  // nothing.
  step_ = Step::GiftClosing;
  isX3RevardedVideo = tripled;
  SetActive(unBlockerPanel, false);
  if (tripled) X3Animation();
  if (auto* flight = coinsUp.Get<CoinFlightManager>()) flight->StartCoinFlight();
  // Paid without waiting for the coins to land; their flight has no say in the amount.
  if (auto* dm = dataManager.Get<DataManagerController>()) dm->PayLevelReward(coins);
  SetTrack(giftBoxSkeletonAnimation, "gift_2_end", false);
}

void WinAnimationManager::CoinUpAnimation() {
  // The reward is paid once: only while the open box waits for the player's choice.
  if (step_ != Step::Choice) return;
  PayReward(rewardCount, false);
}

void WinAnimationManager::X3Reward() {
  if (step_ != Step::Choice) return;
  // With the default rewardCount of 10 this pays 30.
  PayReward(rewardCount * 3, true);
}

void WinAnimationManager::X3Animation() {
  GameObject* caption = x3Text.Get();
  if (!caption) return;
  caption->SetActive(true);
  const ObjectRef ref = x3Text;
  const ObjectRef self = gameObject().Ref();
  // The zero-length tweens restore full alpha and y -60, since an earlier run leaves the caption
  // faded out at y 60. It then rises 120 units in 2.5 s. No step waits for this, so the caption
  // may outlast the celebration.
  scene()
      .tweens()
      .NewSequence(ref)
      .Append(Tweener::Fade(ref, 1.f, 0.f))
      .Join(Tweener::AnchorPosY(ref, -60.f, 0.f, true))
      .Append(Tweener::Fade(ref, 0.f, 2.5f))
      .Join(Tweener::AnchorPosY(ref, 60.f, 2.5f, true))
      .OnComplete([self] {
        if (auto* w = self.Get<WinAnimationManager>()) w->X3AnimationEnd();
      });
}

void WinAnimationManager::X3AnimationEnd() {
  SetActive(x3Text, false);
}

void WinAnimationManager::EndAnimation() {
  // Must come before the WinAnimationStart below, which would otherwise only add the level to
  // waiting_ again and start nothing.
  step_ = Step::Idle;
  SetActive(giftBoxAnimationObject, false);
  SetActive(heroJumpAnimation, false);
  SetActive(blockerPanel, false);
  if (auto* caption = levelUp.Get<LevelUpTextController>()) caption->OffAnimation();
  auto* dm = dataManager.Get<DataManagerController>();
  auto* store = dataManager.Get<SaveProgressController>();
  // Without a data manager the level counts as 1, which brings up neither the prompt nor the ad.
  const int level = dm ? dm->GetLevelId() : 1;
  if (store && store->GetNoRateUsState() == 0 && store->GetRateUsState() == 0 && level % 10 == 0)
    if (auto* r = rateUsManager.Get<RateUsManager>()) r->ShowRateUsMenu();
  // Level 20 can bring the rate-us prompt but no ad; level 7 brings the ad unless the reward was
  // tripled; levels 1 and 2 bring neither.
  if (!isX3RevardedVideo && level >= 3 && level % 10 != 0)
    if (auto* ads = interstitialVideo.Get<ShowInterstitialVideoScript>())
      ads->ShowInterstitialVideoLevelCompleteButtonClicked();
  if (waiting_ > 0) {
    --waiting_;
    WinAnimationStart();
  }
}

}  // namespace tp
