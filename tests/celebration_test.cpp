// The level-complete celebration, the coin flight and the rate-us prompt, played on the
// real scene from a completed level to its end.
#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>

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

float Length(Vec3 v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Drives the real scene with script lines and reads the result back from its objects. The
// accessors look their object up anew on each call, so they stay valid when the scene's objects
// change between lines.
class Celebration : public GameTest {
 protected:
  // Plays the shot that completes level `level` and waits for the player's choice.
  void CompleteLevel(int level, std::initializer_list<std::string> prefsLines = {}) {
    // These lines go in ahead of start, and the fixed ones below follow them, so a key named in
    // both ends with the fixed value.
    for (const std::string& l : prefsLines) Run({l});
    // The count starts ten below level * 1000, for example 1990 for level 2, so that one merging
    // shot carries it over. The closing settle runs the celebration on until it waits for the
    // player; tests that need the earlier phases send these lines themselves without it.
    Run({"pref levelId " + std::to_string(level), "pref count " + std::to_string(level * 1000 - 10),
         "pref currentLevelData \"" + kMergeBoard + "\"", "pref currentBallValue 4", "start",
         "shoot 0", "settle"});
  }
  // Neither the object nor the component is checked for null, so this may be called only once the
  // scene has been started.
  WinAnimationManager& Win() {
    return *runner.game()->scene().Find("WinAnimationManager")->GetComponent<WinAnimationManager>();
  }
  // Visibility is read from Find alone, so the checks that expect false rely on Find returning
  // null for an object that has hidden or gone.
  bool Shown(std::string_view name) { return runner.game()->scene().Find(name) != nullptr; }
  // An object that is gone gives an empty string, so a comparison with an animation name fails
  // cleanly where a dereference would crash.
  std::string Hero() {
    GameObject* o = Win().heroJumpAnimation.Get();
    return o ? std::string(o->GetComponent<SkeletonAnimation>()->CurrentAnimation()) : "";
  }
  std::string Gift() {
    GameObject* o = Win().giftBoxSkeletonAnimation.Get();
    return o ? std::string(o->GetComponent<SkeletonAnimation>()->CurrentAnimation()) : "";
  }
  int Coins() { return Data().GetCoinCount(); }
  // A reference whose object is gone counts as inactive, and an object under an inactive parent
  // does too.
  static bool Active(const ObjectRef& ref) {
    const GameObject* o = ref.Get();
    return o && o->activeInHierarchy();
  }
};

// Follows the money in the running data and in the preferences: 200 coins before the choice, 210
// after collecting. No line sets a coin count, so 200 is what a fresh store starts with.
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
  // Active gives a bool, which adds 1 for a coin that shows and 0 for one that does not.
  for (const ObjectRef& c : Win().coinsUp.Get<CoinFlightManager>()->coins) atRest += Active(c);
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
  // Six coin objects fly for a reward of ten, so the sounds and haptics count objects and not the
  // sum paid.
  EXPECT_EQ(Count(events, "sound:ChangeCoinsValuePlay"), 6) << "each arriving coin sounds";
  EXPECT_EQ(Count(events, "haptic:MediumImpact"), 6);
  EXPECT_EQ(Count(events, "ads:interstitial:Level_Complete"), 1);
}

// Compares the coins with a flight timed by the test itself, using each coin's own duration and a
// target worked out from the counter's place on screen.
TEST_F(Celebration, TheCoinsRestAtTheOriginThenEachFliesToTheCounterAndShrinksForAThirdOfASecond) {
  CompleteLevel(2);
  CoinFlightManager& flight = *Win().coinsUp.Get<CoinFlightManager>();
  // A second celebration on the same coins: the first flight left them at the counter at
  // scale 0, and the rest must put them back.
  Run({"tap CoinUpAnimation", "settle"});
  // Started directly, without another shot, so the same six coin objects are used again in the
  // state the first flight left them.
  Win().WinAnimationStart();
  // At most 900 steps, about 15 seconds of play, so a sequence that sticks fails the assertion
  // below and does not hang the test.
  for (int f = 0; f < 900 && Win().Phase() != "choice"; ++f) Run({"step 0.0167"});
  ASSERT_EQ(Win().Phase(), "choice");
  ASSERT_EQ(flight.coins.size(), 6u);
  for (const ObjectRef& c : flight.coins) {
    ASSERT_TRUE(Active(c)) << "the coins show while the box waits";
    EXPECT_NEAR(Length(c.Get()->Position()), 0.f, 1e-5f);
    EXPECT_EQ(c.Get()->localScale, (Vec3{1, 1, 1}));
  }

  // The counter's place on screen, taken into the world, less half its width each way.
  const Camera& camera = runner.game()->scene().camera;
  const auto* counter = flight.bankCoinButton.Get<RectTransform>();
  ASSERT_NE(counter, nullptr);
  const Rect r = counter->ScreenRect();
  const Vec3 pivot =
      camera.ScreenToWorldPoint({r.x + counter->pivot.x * r.w, r.y + counter->pivot.y * r.h, 0});
  // A sizeDelta.x of 200 would give 200 / 100 * 0.5 = 1. The half width is taken off y as well as
  // x; the height plays no part.
  const float half = counter->sizeDelta.x / 100.f * 0.5f;
  const Vec3 target{pivot.x - half, pivot.y - half, 0};
  // Guards the computed target: the coins rest at the origin, so a target close to it would make
  // flight and arrival look alike.
  ASSERT_LT(target.x, -2.f) << "the counter is at the top left";
  ASSERT_GT(target.y, 4.f);

  // The pointers are read again after the loop, when the coins have ended, so the test needs
  // finished coins to be deactivated and not destroyed.
  struct Coin {
    GameObject* object;
    float duration;
  };
  std::vector<Coin> coins;
  for (const ObjectRef& c : flight.coins)
    coins.push_back({c.Get(), c.Get<CoinFlightController>()->duration});
  // Reading the events also empties the log, so the beeps counted below are those from the tap
  // onward.
  Events();
  Run({"tap CoinUpAnimation"});
  // Time is counted here at 1/60 s while the steps are written as 0.0167. Over 120 frames the two
  // drift apart by about 0.004 s, well inside the margin of one frame used below.
  const float frame = 1.f / 60.f;
  float t = 0;  // the flight advances from the frame after the press
  int beeps = 0;
  // 120 frames are two seconds, which must cover the longest duration plus the 0.3 s of shrinking,
  // or the last check finds coins still active.
  for (int f = 0; f < 120; ++f) {
    Run({"step 0.0167"});
    t += frame;
    // Must be read in every frame, before the loop that skips inactive coins. Each read returns
    // only what was logged since the one before, so the sum counts a beep once.
    beeps += Count(Events(), "sound:ChangeCoinsValuePlay");
    for (Coin& c : coins) {
      if (!c.object->activeInHierarchy()) continue;
      SCOPED_TRACE("coin of " + std::to_string(c.duration) + " s at " + std::to_string(t));
      // Frames within one frame of a change are left unchecked, as either state may show there.
      // For a duration of 0.5 s the coin must be in flight until t = 0.483, at the target from
      // 0.517, partly shrunk until 0.783 and at scale 0 from 0.817.
      const float sinceArrival = t - c.duration;
      if (sinceArrival < -frame) {
        EXPECT_EQ(c.object->localScale, (Vec3{1, 1, 1})) << "no shrinking during the flight";
        EXPECT_GT(Length(c.object->Position() - target), 1e-3f);
      } else if (sinceArrival > frame) {
        EXPECT_NEAR(Length(c.object->Position() - target), 0.f, 1e-4f) << "it stays there";
        const float s = c.object->localScale.x;
        if (sinceArrival < 0.3f - frame) {
          EXPECT_GT(s, 0.f) << "shrinking";
          EXPECT_LT(s, 1.f) << "shrinking";
        } else if (sinceArrival > 0.3f + frame) {
          EXPECT_EQ(s, 0.f) << "shrunk away in 0.3 s";
        }
      }
    }
  }
  EXPECT_EQ(beeps, 6) << "each coin sounds once, on arrival";
  for (const Coin& c : coins) EXPECT_FALSE(c.object->activeInHierarchy());
}

TEST_F(Celebration, ACoinThatHasShrunkAwayStaysUntilTheLastOneEnds) {
  CompleteLevel(2);
  CoinFlightManager& flight = *Win().coinsUp.Get<CoinFlightManager>();
  Run({"tap CoinUpAnimation"});
  std::vector<std::pair<float, GameObject*>> byArrival;
  for (const ObjectRef& c : flight.coins)
    byArrival.emplace_back(c.Get<CoinFlightController>()->duration, c.Get());
  // Pairs compare by their first member, so front is the earliest arrival and back the latest.
  std::sort(byArrival.begin(), byArrival.end());
  // The durations must spread over more than 0.3 s; with a narrower spread there would be no gap
  // in which to see the first coin waiting.
  ASSERT_LT(byArrival.front().first + 0.3f, byArrival.back().first)
      << "the first coin shrinks away before the last arrives";
  float t = 0;
  // Stops about 0.35 s after the first arrival. The last coin arrives more than 0.3 s after the
  // first and shrinks for another 0.3 s, so it ends no sooner than 0.6 s after the first arrival
  // and is still under way here.
  while (t < byArrival.front().first + 0.3f + 0.05f) {
    Run({"step 0.0167"});
    t += 1.f / 60.f;
  }
  EXPECT_EQ(byArrival.front().second->localScale.x, 0.f) << "the first has shrunk away";
  EXPECT_TRUE(byArrival.front().second->activeInHierarchy()) << "until the last one ends";
}

TEST(CelebrationEnd, TheRateUsPromptEveryTenthLevelAndTheInterstitialOtherwise) {
  // Completing level 9 reaches level 10 and brings the prompt; completing level 10 reaches 11 and
  // does not. A stored answer holds the prompt back at 19 and 29, yet no interstitial takes its
  // place there. After level 1 neither is expected.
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
    // A new store for each case, so that one case's level, coins or stored answer cannot reach the
    // next.
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    for (const auto& l : c.prefs) ASSERT_TRUE(r.RunLine(l));
    ASSERT_TRUE(
        RunAll(r, {"pref levelId " + std::to_string(c.level),
                   "pref count " + std::to_string(c.level * 1000 - 10),
                   "pref currentLevelData \"" + kMergeBoard + "\"", "pref currentBallValue 4",
                   "start", "shoot 0", "settle", "tap CoinUpAnimation", "settle"}));
    // Take empties the log, so it is called once and the result kept. It covers the whole run from
    // start, not only the time after the tap.
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:interstitial:Level_Complete"),
              c.interstitial ? 1 : 0);
    EXPECT_EQ(r.game()->scene().Find("RateUsMenu") != nullptr, c.rateUs);
  }
}

TEST_F(Celebration, ATripledRewardPays30AndAsksForNoInterstitial) {
  CompleteLevel(2);
  // Drops the events of the level itself, so the interstitial count below covers only what follows
  // the reward.
  Events();
  Win().X3Reward();  // the triple-reward video has paid and closed
  EXPECT_TRUE(Shown("X3Text"));
  Run({"settle"});
  // Three times the plain reward of ten on top of the 200 at the start.
  EXPECT_EQ(Coins(), 230);
  EXPECT_EQ(Count(Events(), "ads:interstitial:Level_Complete"), 0);
  EXPECT_FALSE(Shown("X3Text")) << "the caption rises, fades and hides";
}

TEST_F(Celebration, TheTripleRewardIsPaidWhenItsVideoClosesAfterPaying) {
  CompleteLevel(2);
  // The ad has to be made available before the button is tapped. The tap only starts the video,
  // and the payment waits for the watch line further down.
  Run({"ad available true", "tap ShowRewardedVideoGetX3RewardButtonClicked"});
  EXPECT_EQ(Win().Phase(), "choice") << "nothing is paid while the video plays";
  EXPECT_EQ(Coins(), 200);
  Events();
  Run({"ad watch"});
  EXPECT_EQ(Win().Phase(), "giftClosing");
  EXPECT_TRUE(Shown("X3Text"));
  EXPECT_FALSE(Shown("RewardChoice"));
  Run({"settle"});
  EXPECT_EQ(Coins(), 230);
  EXPECT_EQ(prefs.GetInt("CoinCount", 0), 230);
  // The default of -1 tells a key that was never written from one holding 0: the test passes only
  // if 0 was stored.
  EXPECT_EQ(prefs.GetInt("levelRewardsDue", -1), 0);
  const auto events = Events();
  EXPECT_EQ(Count(events, "ads:interstitial:Level_Complete"), 0);
  EXPECT_EQ(Count(events, "sound:ChangeCoinsValuePlay"), 6);
  Run({"ad watch", "settle"});  // a late, repeated end of the same video
  EXPECT_EQ(Coins(), 230);
}

TEST_F(Celebration, ATripleRewardVideoClosedEarlyPaysNothingAndLeavesTheChoice) {
  CompleteLevel(2);
  Run({"ad available true", "tap ShowRewardedVideoGetX3RewardButtonClicked", "ad close", "settle"});
  EXPECT_EQ(Win().Phase(), "choice");
  EXPECT_TRUE(Shown("RewardChoice"));
  EXPECT_FALSE(Shown("X3Text"));
  EXPECT_EQ(Coins(), 200);
  // With 200 as the default, this holds both when nothing was written and when the unchanged sum
  // was.
  EXPECT_EQ(prefs.GetInt("CoinCount", 200), 200);
  Run({"tap CoinUpAnimation", "settle"});
  EXPECT_EQ(Coins(), 210) << "the player can still collect";
}

TEST_F(Celebration, TheRewardIsPaidOnceWhateverComesAfterTheChoice) {
  CompleteLevel(4);
  // Three choices in a row with no frame between them: the first one decides, so the total is 200
  // + 10 and the triple reward that follows adds nothing.
  Win().CoinUpAnimation();
  Win().CoinUpAnimation();
  Win().X3Reward();
  Run({"settle"});
  Win().X3Reward();  // a late video reward after the celebration has ended
  Win().CoinUpAnimation();
  Run({"settle"});
  EXPECT_EQ(Coins(), 210);
}

// What the sequence shows, as far as the skeletons' events can change it; the serials tell
// an animation set again from its start from one that plays on.
struct CelebrationLook {
  std::string phase, hero, gift;
  uint64_t heroSerial, giftSerial;
  bool giftShown, choiceShown;
  int coinsShown;
  // The defaulted comparison covers every field, so a field added here takes part in the checks by
  // itself; PrintTo has to be extended by hand.
  bool operator==(const CelebrationLook&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside CelebrationLook
// for failures to print readable values.
void PrintTo(const CelebrationLook& l, std::ostream* os) {
  *os << "{" << l.phase << ", hero " << l.hero << " #" << l.heroSerial << ", gift " << l.gift
      << " #" << l.giftSerial << ", box " << l.giftShown << ", choice " << l.choiceShown
      << ", coins " << l.coinsShown << "}";
}

// Lets a test hold the celebration at a chosen phase and send it skeleton events by hand,
// comparing snapshots taken before and after.
class CelebrationSteps : public Celebration {
 protected:
  CelebrationLook Look() {
    // Gives 0 when the object, its component or the entry on track 0 is missing, so an animation
    // that stops shows up as a change just as a restarted one does.
    auto serial = [](const ObjectRef& ref) -> uint64_t {
      const auto* s = ref.Get<SkeletonAnimation>();
      const SkeletonTrackEntry* e = s ? s->GetCurrent(0) : nullptr;
      return e ? e->serial : 0;
    };
    int coins = 0;
    for (const ObjectRef& c : Win().coinsUp.Get<CoinFlightManager>()->coins) coins += Active(c);
    return {std::string(Win().Phase()),
            Hero(),
            Gift(),
            serial(Win().heroJumpAnimation),
            serial(Win().giftBoxSkeletonAnimation),
            Active(Win().giftBoxAnimationObject),
            Shown("RewardChoice"),
            coins};
  }
  // Frame by frame until the phase begins; the events are then sent between two frames,
  // so that the skeletons' own events cannot come in between.
  void StepTo(std::string_view phase) {
    for (int f = 0; f < 900 && Win().Phase() != phase; ++f) Run({"step 0.0167"});
    // A failed assertion here leaves only this helper; the calling test carries on with its next
    // line.
    ASSERT_EQ(Win().Phase(), phase);
  }
  enum class From { Hero, Gift };
  // Calls the handler directly with a blank track entry and plays no frame, so a Look taken
  // straight afterwards shows what the event alone did.
  void Send(From from, const std::string& name) {
    SkeletonTrackEntry entry;
    if (from == From::Hero)
      Win().HandleHeroJumpEvent(entry, SkeletonEvent{name, 0});
    else
      Win().HandleGiftBoxEvent(entry, SkeletonEvent{name, 0});
  }
};

// All the cases share one celebration and must stay in the order in which the phases occur. An
// awaited event moves it to the next case's phase; where none is awaited, time or the tap on the
// coins does.
TEST_F(CelebrationSteps, EachSkeletonEventActsOnlyInTheStepThatAwaitsIt) {
  struct Awaited {
    From from;
    std::string name;
  };
  struct Case {
    const char* phase;
    std::optional<Awaited> awaited;  // the event this step waits for, if it waits for one
    // Read only where an event is awaited. The empty string after giftClosing is then a real
    // expectation: no phase is left and the celebration is over.
    const char* next;                // the phase that event begins
  } cases[] = {
      {"captionIn", std::nullopt, ""},
      {"bar", std::nullopt, ""},
      {"heroJump", Awaited{From::Hero, "end_animation"}, "giftOpening"},
      {"giftOpening", Awaited{From::Gift, "blyam"}, "choice"},
      {"choice", std::nullopt, ""},
      {"giftClosing", Awaited{From::Gift, "gift_2_end"}, ""},
  };
  // Each right name comes from both skeletons, so a handler that ignored the sender would be
  // caught. The last three differ in capitals or name an animation instead of an event, which
  // catches loose matching.
  const std::pair<From, std::string> every[] = {
      {From::Hero, "end_animation"}, {From::Hero, "blyam"}, {From::Hero, "gift_2_end"},
      {From::Gift, "end_animation"}, {From::Gift, "blyam"}, {From::Gift, "gift_2_end"},
      {From::Hero, "End_animation"}, {From::Gift, "Blyam"}, {From::Gift, "gift_2_idle"}};
  // There is no settle here, because it would run on to the choice and the earlier phases could
  // not be stopped at.
  Run({"pref levelId 2", "pref count 1990", "pref currentLevelData \"" + kMergeBoard + "\"",
       "pref currentBallValue 4", "start", "shoot 0"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    StepTo(c.phase);
    if (std::string_view(c.phase) == "giftClosing") {
      // The sum is already paid when the box starts to close, not once the closing is over.
      ASSERT_EQ(Coins(), 210);
    }
    const CelebrationLook before = Look();
    for (const auto& [from, name] : every) {
      // The awaited event is skipped here and sent after the loop, since it would change the phase
      // and spoil the snapshot that the remaining events are compared with.
      if (c.awaited && c.awaited->from == from && c.awaited->name == name) continue;
      Send(from, name);
      // The serials are part of the comparison, so an event that merely restarts the animation
      // already playing fails too.
      EXPECT_EQ(Look(), before) << (from == From::Hero ? "hero " : "gift box ") << name;
    }
    EXPECT_EQ(Coins(), std::string_view(c.phase) == "giftClosing" ? 210 : 200);
    if (c.awaited) {
      Send(c.awaited->from, c.awaited->name);
      EXPECT_EQ(Win().Phase(), c.next) << "the awaited " << c.awaited->name << " moves it on";
    }
    if (std::string_view(c.phase) == "heroJump") {
      EXPECT_EQ(Gift(), "gift_2");
      EXPECT_TRUE(Active(Win().giftBoxAnimationObject));
    }
    if (std::string_view(c.phase) == "giftOpening") {
      EXPECT_EQ(Gift(), "gift_2_idle");
      EXPECT_TRUE(Shown("RewardChoice"));
      EXPECT_EQ(Look().coinsShown, 6);
    }
    // No event leaves the choice, so the player's tap is what lets the next case reach
    // giftClosing.
    if (std::string_view(c.phase) == "choice") Run({"tap CoinUpAnimation"});
    if (std::string_view(c.phase) == "giftClosing") {
      EXPECT_FALSE(Active(Win().giftBoxAnimationObject));
      EXPECT_FALSE(Shown("WinBlocker"));
    }
  }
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
  // A whole second passes before the checks, so an effect that only shows in later frames would be
  // seen as well.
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
    // Presses begin only once a phase is running and the board's chain is at rest. Until then
    // frames are stepped, so a change in the columns cannot come from the shot itself.
    if (!Win().Phase().empty() && !Board().isActiveBall) {
      // A phase is noted only when it differs from the last one noted, so the size counts the
      // phases passed through and not the rounds of presses.
      if (phases.empty() || phases.back() != Win().Phase()) phases.emplace_back(Win().Phase());
      const auto before = Cols();
      Events();
      // No step line runs in this branch, so reaching the choice relies on the pointer lines
      // themselves letting time pass.
      Run({"press 0 -4", "drag 1.2 -4", "release", "press -2.4 3.5", "release"});
      EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 0) << Win().Phase();
      EXPECT_EQ(Cols(), before);
      // RunLine is used here for its result: a refused tap is what the test wants, and it comes
      // back as false.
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
  // The frames are counted from the first one in which a phase is set, not from the shot. Zero
  // closes the app right there, and 400 adds more than six seconds.
  for (int frames : {0, 20, 45, 70, 100, 140, 400}) {
    SCOPED_TRACE(frames);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(
        r, {"pref levelId 1", "pref count 990", "pref currentLevelData \"" + kMergeBoard + "\"",
            "pref currentBallValue 4", "start", "shoot 0"}));
    // A function and not a stored pointer, because it is called again after reload, when the
    // manager must be looked up afresh.
    auto win = [&r] {
      return r.game()->scene().Find("WinAnimationManager")->GetComponent<WinAnimationManager>();
    };
    for (int f = 0; f < 300 && win()->Phase().empty(); ++f) ASSERT_TRUE(r.RunLine("step 0.0167"));
    ASSERT_FALSE(win()->Phase().empty());
    for (int f = 0; f < frames; ++f) ASSERT_TRUE(r.RunLine("step 0.0167"));
    // Must be read before the reload, which replaces the state it describes; it decides which of
    // the two outcomes is expected.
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
    // The app closes 0.1 s after the tap without settling, so the 210 expected below shows that
    // the payment was stored early and did not wait for the celebration to end.
    ASSERT_TRUE(RunAll(r, {"tap CoinUpAnimation", "step 0.1", "reload", "settle"}));
    EXPECT_TRUE(win()->Phase().empty()) << "collected: no celebration after a restart";
    EXPECT_EQ(r.game()->data()->GetCoinCount(), 210) << "paid once";
    EXPECT_EQ(r.game()->data()->GetLevelId(), 2);
    EXPECT_TRUE(r.RunLine("shoot 1")) << "the board takes shots";
  }
  // Both outcomes have to occur among the listed frames. If the chain or the phases change their
  // timing, the list may need other numbers to keep both covered.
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
    // The store lives across both levels while each level gets a new runner, as if the app had
    // been restarted: the answer given after level 9 is what level 19 finds.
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
        // The store id set here is what the expected market address is built from. The game is
        // given a pointer to config and a function that writes to opened, so both must live
        // through the tap below.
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
        // Together with the check above, this shows that Later writes neither key, which is why
        // the prompt returns at level 19.
        EXPECT_EQ(prefs.HasKey("RateUsState") || prefs.HasKey("NoRateUsState"), c.key != nullptr);
      } else {
        EXPECT_EQ(shown, c.askedAgain);
      }
    }
  }
}

}  // namespace
}  // namespace tp::testing
