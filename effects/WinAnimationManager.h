// The level-complete celebration. It runs no clock of its own: each step starts at the
// signal of the step before it. The caption comes in; at the end of its clip the level bar
// plays its level clip, whose event moves the shown level numbers on and makes the hero
// jump; as the hero lands the gift box opens; when it stands open the coins appear and the
// choice panel waits for the player: collect the reward or triple it with a video. The
// coins then fly, the box closes, the caption leaves, and the end asks for the rate-us
// prompt every tenth level or for an interstitial. A blocker panel covers the board from
// the first step to the last. A level completed and not yet paid is stored as due, and the
// next start celebrates it again, once the main menu no longer covers the board.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

struct SkeletonTrackEntry;
struct SkeletonEvent;

class WinAnimationManager : public Component {
 public:
  ObjectRef levelUp;                   // the caption; carries LevelUpTextController
  ObjectRef blockerPanel;              // covers the board while the celebration runs
  ObjectRef unBlockerPanel;            // the choice panel: collect, or triple for a video
  ObjectRef LevelProgressBarImage;     // carries LevelProgressBarrImageController
  ObjectRef dataManager;               // DataManagerController and SaveProgressController
  ObjectRef rateUsManager;             // carries RateUsManager
  ObjectRef soundManager;              // carries SoundController
  ObjectRef coinsUp;                   // carries CoinFlightManager
  ObjectRef x3Text;                    // the triple-reward caption
  ObjectRef heroJumpAnimation;         // the hero's skeleton
  ObjectRef giftBoxSkeletonAnimation;  // the gift box's skeleton
  ObjectRef giftBoxAnimationObject;    // shows the gift box; hidden outside its part
  ObjectRef interstitialVideo;         // carries ShowInterstitialVideoScript
  ObjectRef mainMenu;                  // the main menu panel: due celebrations wait under it
  // True while due celebrations must wait (the daily round, which pays nothing), connected
  // by the scene.
  Callback<bool()> holdCelebrations;

  void Start() override;
  void Update() override;
  // Only a press closes the menu, and input wakes the game anyway.
  double SecondsUntilChange() const override {
    return owed_ > 0 && !MenuCovers() ? 0 : std::numeric_limits<double>::infinity();
  }
  void WinAnimationStart();
  void StartChangeLevelAnimation();
  void OnLevelUpAnimationTriggered();
  void HeroJumpAnimation();
  void HandleHeroJumpEvent(const SkeletonTrackEntry& trackEntry, const SkeletonEvent& e);
  void HandleGiftBoxEvent(const SkeletonTrackEntry& trackEntry, const SkeletonEvent& e);
  void CoinUpAnimation();
  void X3Reward();
  void X3Animation();
  void X3AnimationEnd();
  void EndAnimation();

  // The phase of the celebration as the player sees it, for the runner: "captionIn", "bar",
  // "heroJump", "giftOpening", "choice", "giftClosing", or empty when none runs.
  std::string_view Phase() const;
  bool IsX3RevardedVideo() const { return isX3RevardedVideo; }

  static constexpr int kRewardCount = 10;

 private:
  enum class Step { Idle, CaptionIn, Bar, HeroJump, GiftOpening, Choice, GiftClosing };
  void PayReward(int coins, bool tripled);
  bool MenuCovers() const;
  // Starts the celebrations due from an earlier run once the board shows.
  void CelebrateOwed();

  std::string giftBoxShowTrigger = "blyam";
  std::string heroJumpEndTrigger = "end_animation";
  std::string giftBoxHideTrigger = "gift_2_end";
  int rewardCount = kRewardCount;
  bool isX3RevardedVideo = false;
  Step step_ = Step::Idle;
  int waiting_ = 0;  // levels completed during a celebration, each to have its own after it
  int owed_ = 0;     // levels completed in an earlier run whose celebrations have not begun
};

}  // namespace tp
