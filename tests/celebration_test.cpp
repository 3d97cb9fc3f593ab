// The level-complete celebration, the coin flight and the rate-us prompt, played on the
// real scene from a completed level to its end.
#include <algorithm>

#include "effects/CoinFlightManager.h"
#include "effects/WinAnimationManager.h"
#include "game_fixture.h"
#include "platform/config.h"
#include "platform/skeleton.h"
#include "platform/ui.h"

namespace tp::testing {
namespace {

// A board whose next shot merges two 32s: 64 points, 10 more than the level needs.
const std::string kMergeBoard = "4;|1;|2;|3;|0;|";

class Celebration : public GameTest {
 protected:
  // Plays the shot that completes level `level` and waits for the player's choice.
  void CompleteLevel(int level, std::initializer_list<std::string> prefsLines = {}) {
    for (const std::string& l : prefsLines) Run({l});
    Run({"pref levelId " + std::to_string(level), "pref count " + std::to_string(level * 1000 - 10),
         "pref currentLevelData \"" + kMergeBoard + "\"", "pref currentBallValue 4", "start",
         "shoot 0", "settle"});
  }
  WinAnimationManager& Win() {
    return *runner.game()->scene().Find("WinAnimationManager")->GetComponent<WinAnimationManager>();
  }
  bool Shown(std::string_view name) { return runner.game()->scene().Find(name) != nullptr; }
  std::string Hero() {
    GameObject* o = Win().heroJumpAnimation.Get();
    return o ? std::string(o->GetComponent<SkeletonAnimation>()->CurrentAnimation()) : "";
  }
  std::string Gift() {
    GameObject* o = Win().giftBoxSkeletonAnimation.Get();
    return o ? std::string(o->GetComponent<SkeletonAnimation>()->CurrentAnimation()) : "";
  }
  int Coins() { return Data().GetCoinCount(); }
};

TEST_F(Celebration, ACompletedLevelPlaysThroughToTheChoiceAndPaysTheCollectedReward) {
  CompleteLevel(2);
  EXPECT_EQ(Win().Phase(), "choice");
  EXPECT_TRUE(Shown("WinBlocker"));
  EXPECT_TRUE(Shown("RewardChoice"));
  EXPECT_EQ(Gift(), "gift_2_idle");
  EXPECT_EQ(Hero(), "idle");
  EXPECT_EQ(Data().GetLevelId(), 3) << "the numbers moved on at the bar's clip";
  EXPECT_EQ(prefs.GetInt("levelId", 0), 3);
  EXPECT_EQ(Coins(), 200) << "nothing is paid before the choice";
  int atRest = 0;
  for (const ObjectRef& c : Win().coinsUp.Get<CoinFlightManager>()->coins)
    atRest += c.Get() != nullptr;
  EXPECT_EQ(atRest, 6) << "the coins wait";
  auto events = Events();
  EXPECT_EQ(Count(events, "sound:LevelUpAnimationSoundPlay"), 1);

  Run({"tap CoinUpAnimation", "settle"});
  EXPECT_EQ(Coins(), 210);
  EXPECT_EQ(prefs.GetInt("CoinCount", 0), 210);
  EXPECT_EQ(Win().Phase(), "");
  EXPECT_FALSE(Shown("WinBlocker"));
  EXPECT_FALSE(Shown("RewardChoice"));
  EXPECT_FALSE(Shown("RewardCoin")) << "the coins are gone after their flight";
  events = Events();
  EXPECT_EQ(Count(events, "sound:ChangeCoinsValuePlay"), 6) << "each arriving coin sounds";
  EXPECT_EQ(Count(events, "haptic:MediumImpact"), 6);
  EXPECT_EQ(Count(events, "ads:interstitial:Level_Complete"), 1);
}

TEST(CelebrationEnd, TheRateUsPromptEveryTenthLevelAndTheInterstitialOtherwise) {
  struct Case {
    int level;  // the level completed
    std::vector<std::string> prefs;
    bool rateUs, interstitial;
  } cases[] = {
      {1, {}, false, false},
      {2, {}, false, true},
      {9, {}, true, false},
      {19, {"pref NoRateUsState 1"}, false, false},
      {29, {"pref RateUsState 1"}, false, false},
      {10, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    for (const auto& l : c.prefs) ASSERT_TRUE(r.RunLine(l));
    ASSERT_TRUE(
        RunAll(r, {"pref levelId " + std::to_string(c.level),
                   "pref count " + std::to_string(c.level * 1000 - 10),
                   "pref currentLevelData \"" + kMergeBoard + "\"", "pref currentBallValue 4",
                   "start", "shoot 0", "settle", "tap CoinUpAnimation", "settle"}));
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:interstitial:Level_Complete"),
              c.interstitial ? 1 : 0);
    EXPECT_EQ(r.game()->scene().Find("RateUsMenu") != nullptr, c.rateUs);
  }
}

TEST_F(Celebration, ATripledRewardPays30AndAsksForNoInterstitial) {
  CompleteLevel(2);
  Events();
  Win().X3Reward();  // the triple-reward video has paid and closed
  EXPECT_TRUE(Shown("X3Text"));
  Run({"settle"});
  EXPECT_EQ(Coins(), 230);
  EXPECT_EQ(Count(Events(), "ads:interstitial:Level_Complete"), 0);
  EXPECT_FALSE(Shown("X3Text")) << "the caption rises, fades and hides";
}

TEST_F(Celebration, TheRewardIsPaidOnceWhateverComesAfterTheChoice) {
  CompleteLevel(4);
  Win().CoinUpAnimation();
  Win().CoinUpAnimation();
  Win().X3Reward();
  Run({"settle"});
  Win().X3Reward();  // a late video reward after the celebration has ended
  Win().CoinUpAnimation();
  Run({"settle"});
  EXPECT_EQ(Coins(), 210);
}

TEST_F(Celebration, EventsOfTheOtherSkeletonOrOfOtherNamesDoNothing) {
  CompleteLevel(3);
  ASSERT_EQ(Win().Phase(), "choice");
  SkeletonTrackEntry entry;
  Win().HandleHeroJumpEvent(entry, SkeletonEvent{"gift_2_end", 0});
  Win().HandleHeroJumpEvent(entry, SkeletonEvent{"blyam", 0});
  Win().HandleGiftBoxEvent(entry, SkeletonEvent{"end_animation", 0});
  Win().HandleGiftBoxEvent(entry, SkeletonEvent{"Blyam", 0});
  Run({"step 1"});
  EXPECT_EQ(Win().Phase(), "choice");
  EXPECT_EQ(Gift(), "gift_2_idle");
  EXPECT_TRUE(Shown("RewardChoice"));
}

TEST_F(Celebration, PressesDuringItReachNoBallAndShootNothing) {
  Run({"pref levelId 1", "pref count 990", "pref currentLevelData \"" + kMergeBoard + "\"",
       "pref currentBallValue 4", "start", "shoot 0"});
  // Through every phase up to the choice, press on the board, the balls and the controls.
  std::vector<std::string> phases;
  for (int f = 0; f < 600 && Win().Phase() != "choice"; ++f) {
    if (!Win().Phase().empty() && !Board().isActiveBall) {
      if (phases.empty() || phases.back() != Win().Phase()) phases.emplace_back(Win().Phase());
      const auto before = Cols();
      Events();
      Run({"press 0 -4", "drag 1.2 -4", "release", "press -2.4 3.5", "release"});
      EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 0) << Win().Phase();
      EXPECT_EQ(Cols(), before);
      EXPECT_FALSE(runner.RunLine("tap RestartGame")) << "covered";
    } else {
      Run({"step 0.0167"});
    }
  }
  EXPECT_GE(phases.size(), 3u) << "presses were tried in several phases";
  EXPECT_EQ(Win().Phase(), "choice");
}

TEST(CelebrationRestart, AClosedAppAtAnyPhaseOffersTheRewardAgainAndPaysItOnce) {
  // Closed at frames of every phase of the celebration, up to the choice and after it.
  int beforeRest = 0, afterRest = 0;
  for (int frames : {0, 20, 45, 70, 100, 140, 400}) {
    SCOPED_TRACE(frames);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(
        r, {"pref levelId 1", "pref count 990", "pref currentLevelData \"" + kMergeBoard + "\"",
            "pref currentBallValue 4", "start", "shoot 0"}));
    auto win = [&r] {
      return r.game()->scene().Find("WinAnimationManager")->GetComponent<WinAnimationManager>();
    };
    for (int f = 0; f < 300 && win()->Phase().empty(); ++f) ASSERT_TRUE(r.RunLine("step 0.0167"));
    ASSERT_FALSE(win()->Phase().empty());
    for (int f = 0; f < frames; ++f) ASSERT_TRUE(r.RunLine("step 0.0167"));
    const bool chainAtRest = !r.game()->board()->isActiveBall;
    ++(chainAtRest ? afterRest : beforeRest);
    ASSERT_TRUE(RunAll(r, {"reload", "settle"}));
    if (!chainAtRest) {
      // Closed before the shot's chain came to rest: the game as it stood before the shot.
      EXPECT_EQ(r.game()->data()->LevelReached(), 1);
      EXPECT_EQ(r.game()->board()->BoardText(), kMergeBoard);
      EXPECT_EQ(r.game()->data()->GetCount(), 990);
      EXPECT_TRUE(win()->Phase().empty());
      continue;
    }
    EXPECT_EQ(win()->Phase(), "choice") << "the reward earned is offered again";
    EXPECT_EQ(r.game()->data()->GetLevelId(), 2) << "and its celebration moved the numbers on";
    EXPECT_EQ(r.game()->data()->GetCoinCount(), 200);
    ASSERT_TRUE(RunAll(r, {"tap CoinUpAnimation", "step 0.1", "reload", "settle"}));
    EXPECT_TRUE(win()->Phase().empty()) << "collected: no celebration after a restart";
    EXPECT_EQ(r.game()->data()->GetCoinCount(), 210) << "paid once";
    EXPECT_EQ(r.game()->data()->GetLevelId(), 2);
    EXPECT_TRUE(r.RunLine("shoot 1")) << "the board takes shots";
  }
  EXPECT_GT(beforeRest, 0) << "some restarts came while the chain still ran";
  EXPECT_GT(afterRest, 0);
}

TEST(RateUs, LaterAsksAgainAtTheNextTenthLevelWhileRateAndNoNeverAskAgain) {
  struct Case {
    const char* answer;
    const char* key;  // what the answer stores, or nothing
    bool askedAgain;
  } cases[] = {{"Later", nullptr, true},
               {"RateUs", "RateUsState", false},
               {"NoRate", "NoRateUsState", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    MemoryPreferenceStore prefs;
    for (int level : {9, 19}) {
      std::ostringstream out;
      ScriptRunner r(prefs, 1, out);
      ASSERT_TRUE(
          RunAll(r, {"pref levelId " + std::to_string(level),
                     "pref count " + std::to_string(level * 1000 - 10),
                     "pref levelProgress " + std::to_string(level * 1000 - 10),
                     "pref currentLevelData \"" + kMergeBoard + "\"", "pref currentBallValue 4",
                     "start", "shoot 0", "settle", "tap CoinUpAnimation", "settle"}));
      const bool shown = r.game()->scene().Find("RateUsMenu") != nullptr;
      if (level == 9) {
        ASSERT_TRUE(shown);
        AppConfig config;
        config.Set(ConfigKey::StoreId, "com.example.tumbleplink");
        r.game()->scene().services.config = &config;
        std::string opened;
        r.game()->scene().services.openUrl = [&](const std::string& a) {
          opened = a;
          return true;
        };
        ASSERT_TRUE(RunAll(r, {std::string("tap ") + c.answer, "settle"}));
        EXPECT_EQ(opened, std::string(c.answer) == "RateUs"
                              ? "market://details?id=com.example.tumbleplink"
                              : "");
        EXPECT_EQ(r.game()->scene().Find("RateUsMenu"), nullptr) << "the panel closes";
        if (c.key) {
          EXPECT_EQ(prefs.GetInt(c.key, 0), 1);
        }
        EXPECT_EQ(prefs.HasKey("RateUsState") || prefs.HasKey("NoRateUsState"), c.key != nullptr);
      } else {
        EXPECT_EQ(shown, c.askedAgain);
      }
    }
  }
}

}  // namespace
}  // namespace tp::testing
