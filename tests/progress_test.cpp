// Score and records, level progress and the wallet, on the real scene.
#include <climits>
#include <map>

#include "game_fixture.h"
#include "platform/ui.h"
#include "tests/watched_store.h"

namespace tp::testing {
namespace {

// A store that counts the writes of each key, to tell a write that did not happen. Its
// memory is a base of its own, so that it is made before the watcher.
struct InMemory {
  // The copy that the watcher forwards to; a test reads it directly when it wants the stored value
  // itself and not the count of writes.
  MemoryPreferenceStore memory;
};
// Base order matters here: bases are built in the order they are listed, so memory exists by the
// time the constructor hands it to WatchedStore. With the two swapped, the watcher would be given
// a member not yet constructed.
class CountingStore final : public InMemory, public WatchedStore {
 public:
  CountingStore() : WatchedStore(memory) {}
  std::map<std::string, int> writes;

 private:
  // An absent key starts at zero in the map, so the first write makes it 1, and a test that asks
  // for a key never written reads 0.
  void Wrote(std::string_view k) override { ++writes[std::string(k)]; }
};

std::string TextOf(Game& g, std::string_view name) {
  std::string out = "<none>";
  g.scene().ForEachObject([&](GameObject& o) {
    if (o.name() == name)
      if (auto* t = o.GetComponent<Text>()) out = t->text;
  });
  return out;
}

// The edges are where a separator first appears (999 against 1000), the zeros that must be kept
// inside a group, a minus sign that takes no part in the grouping, and INT_MIN, whose positive
// counterpart does not fit in an int.
TEST(IntFormat, GroupsOfThreeWithASpace) {
  struct Case {
    int v;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {999, "999"},
               {1000, "1 000"},
               {1234, "1 234"},
               {1048576, "1 048 576"},
               {1234567, "1 234 567"},
               {-1234, "-1 234"},
               {INT_MAX, "2 147 483 647"},
               {INT_MIN, "-2 147 483 648"}};
  for (const Case& c : cases) EXPECT_EQ(DataManagerController::IntFormat(c.v), c.text) << c.v;
}

// G() and T() dereference the runner's game, so a test must run "start" before it uses either.
class Progress : public GameTest {
 protected:
  Game& G() { return *runner.game(); }
  std::string T(std::string_view name) { return TextOf(G(), name); }
};

TEST_F(Progress, AFirstRunStartsOnLevelOneWithTheDefaultWallet) {
  Run({"start"});
  EXPECT_EQ(T("CurrentLevel"), "1");
  EXPECT_EQ(T("NextLevel"), "2");
  EXPECT_FLOAT_EQ(Data().BarFill(), 0.f);
  EXPECT_EQ(T("BestCount"), "-");
  EXPECT_EQ(T("ResultCount"), "0");
  EXPECT_EQ(T("CoinCount"), "200");
  EXPECT_EQ(T("ShopCoinCount"), "200") << "the closed shop's counter is up to date too";
  EXPECT_EQ(Data().GetCoinCount(), 200);
  EXPECT_EQ(Data().GetHummerCount(), 2);
  EXPECT_EQ(T("HummerCount"), "2");
  EXPECT_FALSE(Data().hummerButtonPlus.Get()->activeSelf());
  const auto e = Events();
  EXPECT_EQ(Count(e, "analytics:CurrentLevel:1"), 1) << "a new player is on level 1";
  // The values above came from defaults. Had reading them written them back, the store would hold
  // these keys although the player has changed nothing.
  EXPECT_FALSE(prefs.HasKey("levelId")) << "reading a default stores nothing";
  EXPECT_FALSE(prefs.HasKey("CoinCount"));
}

// Samples the label after each of 40 short steps, about 0.67 s in all, so that both the climb and
// its end are seen.
TEST_F(Progress, ScoreCountsUpOverHalfASecondToItsTotal) {
  Run({"start", "step 0.05"});
  Data().AddResultCount(8);
  std::vector<std::string> shown;
  for (int f = 0; f < 40; ++f) {
    Run({"step 0.0167"});
    shown.push_back(T("ResultCount"));
  }
  EXPECT_EQ(shown.back(), "8");
  EXPECT_NE(shown.front(), "8") << "it rises, not jumps";
  // It reaches the total at about half a second (frame 30 of 60 per second).
  EXPECT_NE(shown[26], "8");
  // Index 26 is the 27th step, about 0.45 s in, and index 31 the 32nd, about 0.53 s in. The two
  // checks bracket the half second without tying the end to one exact frame.
  EXPECT_EQ(shown[31], "8");
  // The 8 points already scored are taken off so that the total lands on exactly 1048576, which
  // also needs two separators in the label.
  Data().AddResultCount(1048576 - 8);
  Run({"step 1"});
  EXPECT_EQ(T("ResultCount"), "1 048 576");
}

// Five count-ups begin in the same frame and a sixth 0.2 s later, while the first ones still run.
// Whichever finishes last, the label must end on 5 * 16 + 4 = 84 and not on the target of an
// earlier one.
TEST_F(Progress, CountUpsStartedTogetherEndOnTheirTotal) {
  Run({"start", "step 0.05"});
  for (int i = 0; i < 5; ++i) Data().AddResultCount(16);
  Run({"step 0.2"});
  Data().AddResultCount(4);
  Run({"step 1"});
  EXPECT_EQ(T("ResultCount"), "84");
  EXPECT_EQ(Data().GetCount(), 84);
}

TEST_F(Progress, ARestartEndsTheCountUpOfTheRoundItEnds) {
  // A merge of two 32s scores 64; the restart comes while the score still counts up.
  Run({"pref bestCount 10", "pref currentLevelData \"4;|1;|2;|3;|0;|\"", "pref currentBallValue 4",
       "start", "shoot 0"});
  // Steps one frame at a time until the merge scores, so the test goes on from the very start of
  // the count-up. The limit of 300 steps, about 5 s, ends the loop if no merge comes.
  for (int f = 0; f < 300 && Data().GetCount() == 0; ++f) Run({"step 0.0167"});
  ASSERT_EQ(Data().GetCount(), 64);
  Run({"step 0.1"});
  ASSERT_NE(T("ResultCount"), "64") << "still counting up";
  // The settle gives a count-up that outlived its round the time to write 64 over the new round's
  // 0, which the next check would then see.
  Run({"tap RestartGame", "settle"});
  EXPECT_EQ(T("ResultCount"), "0");
  EXPECT_EQ(Data().GetCount(), 0);
  // The 64 points of the round that was cut short still beat the stored best of 10, so the restart
  // has to record them before the score is cleared.
  EXPECT_EQ(Data().GetBestCount(), 64);
}

TEST(ProgressRecords, EqualBestsAreNotWrittenAgain) {
  CountingStore store;
  std::ostringstream out;
  ScriptRunner r(store, 1, out);
  ASSERT_TRUE(RunAll(r, {"pref bestCount 48", "pref bestValue 64", "start"}));
  DataManagerController& d = *r.game()->data();
  // Taken after the start, so the pref line and anything the start wrote are in the baseline, and
  // only writes made from here on can change the count.
  const int bestWrites = store.writes["bestCount"];
  d.SetCount(48);
  d.ResetResultCount();
  EXPECT_EQ(store.writes["bestCount"], bestWrites) << "a score equal to the best is not a new best";
  EXPECT_EQ(d.GetCount(), 0);
  // 64 equals the stored best value, so nothing may be written; 128 below is higher and must reach
  // the memory under the watcher.
  d.UpdateMaxBestValue(64);
  EXPECT_EQ(store.writes["bestValue"], 1) << "only the pref line wrote it";
  d.UpdateMaxBestValue(128);
  EXPECT_EQ(store.memory.GetInt("bestValue", 0), 128);
}

// One merge added to a level that is already partly filled, with the stored level and the bar's
// points expected right after it.
struct LevelCase {
  const char* name;
  int level;       // stored level
  int progress;    // points already gathered (through the saved score)
  int add;         // one more merge's points
  int levelAfter;  // stored level after it
  int progressAfter;
  bool completed;
};
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.name;
}

class LevelCases : public ::testing::TestWithParam<LevelCase> {};

// The points already gathered are set through the saved score alone. With no levelProgress stored,
// the game works the bar out from that score, as 2990 on level 3 gives 2990.
TEST_P(LevelCases, TheBarOverflowsOnlyPastTheLevelsSize) {
  const LevelCase& c = GetParam();
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  ASSERT_TRUE(RunAll(
      r, {"pref levelId " + std::to_string(c.level), "pref count " + std::to_string(c.progress),
          "pref currentLevelData \"1;|2;|3;|4;|0;|\"", "start"}));
  DataManagerController& d = *r.game()->data();
  // Drops the events of the start, which reports a current level of its own, so the list taken
  // below holds only what this one merge caused.
  r.game()->calls().Take();
  d.AddResultCount(c.add);
  // No step is run between the merge and this check: the new level must be in the store at once,
  // so that a restart during the win animation does not lose it.
  EXPECT_EQ(prefs.GetInt("levelId", 1), c.levelAfter);
  EXPECT_EQ(d.LevelProgress(), c.progressAfter);
  const auto e = r.game()->calls().Take();
  const bool started = std::find(e.begin(), e.end(), "win:WinAnimationStart") != e.end();
  EXPECT_EQ(started, c.completed);
  if (c.completed) {
    EXPECT_NE(
        std::find(e.begin(), e.end(), "analytics:CurrentLevel:" + std::to_string(c.levelAfter)),
        e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), "analytics:LevelComplete:" + std::to_string(c.level)),
              e.end());
    // The shown level moves on later, at the bar's clip; the reward waits for the choice.
    EXPECT_EQ(d.GetLevelId(), c.level);
    // The wallet began on its default with no key stored, so the key's absence shows that no
    // reward has been paid yet.
    EXPECT_FALSE(prefs.HasKey("CoinCount"));
  }
}

// Level n holds n * 1000 points, and a level that is exactly full stays open: 992 + 8 = 1000
// remains on level 1, while 999 + 2 = 1001 goes to level 2 with 1 point. 990 + 4096 = 5086 is far
// past level 1 but still moves up a single level, and leaves 86 on the bar. On level 3, 2990 + 12
// = 3002 carries 2.
INSTANTIATE_TEST_SUITE_P(
    Progress, LevelCases,
    ::testing::Values(LevelCase{"ExactlyFullStaysOpen", 1, 992, 8, 1, 1000, false},
                      LevelCase{"OnePastFullCompletes", 1, 999, 2, 2, 1, true},
                      LevelCase{"OverflowCarries", 1, 990, 64, 2, 54, true},
                      LevelCase{"OneLevelAtATime", 1, 990, 4096, 2, 86, true},
                      LevelCase{"LevelThreeNeedsMoreThan3000", 3, 2990, 10, 3, 3000, false},
                      LevelCase{"LevelThreeCompletes", 3, 2990, 12, 4, 2, true}),
    [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// Level 2 holds 2000 points, so a score of 2500 leaves 500, a bar of 500 / 2000 = 0.25, and 1010
// fits whole, at 0.505.
TEST(ProgressResume, TheBarIsTheSavedScoreWithinTheLevel) {
  struct Case {
    int level, count, progress;
    float bar;
  } cases[] = {{2, 2500, 500, 0.25f}, {2, 1010, 1010, 0.505f}, {1, 0, 0, 0.f}};
  for (const Case& c : cases) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(
        r, {"pref levelId " + std::to_string(c.level), "pref count " + std::to_string(c.count),
            "pref currentLevelData \"1;|2;|3;|4;|0;|\"", "start"}));
    EXPECT_EQ(r.game()->data()->LevelProgress(), c.progress) << c.count;
    EXPECT_NEAR(r.game()->data()->BarFill(), c.bar, 1e-4) << c.count;
    // A new round keeps the level and empties the bar.
    r.game()->board()->RestartGame();
    EXPECT_EQ(r.game()->data()->LevelProgress(), 0);
    EXPECT_FLOAT_EQ(r.game()->data()->BarFill(), 0.f);
    EXPECT_EQ(r.game()->data()->GetLevelId(), c.level);
  }
}

TEST(ProgressResume, TheBarARestartShowsIsTheBarThePlayerSaw) {
  // 990 points on level 1 and a merge of two 32s: level 2 with 54 points. A restart of the
  // app shows those 54 points, not the 1054 that the score alone would give.
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  ASSERT_TRUE(RunAll(r, {"pref count 990", "pref currentLevelData \"4;|1;|2;|3;|0;|\"",
                         "pref currentBallValue 4", "start", "shoot 0", "settle"}));
  ASSERT_EQ(r.game()->data()->GetLevelId(), 2);
  ASSERT_EQ(r.game()->data()->LevelProgress(), 54);
  // Read before the reload as the value to compare with: 54 of level 2's 2000 points, about 0.027.
  // The reload has only the store to go by, so this passes only if the progress was saved beside
  // the score.
  const float bar = r.game()->data()->BarFill();
  ASSERT_TRUE(RunAll(r, {"reload", "settle"}));
  EXPECT_EQ(r.game()->data()->GetLevelId(), 2);
  EXPECT_EQ(r.game()->data()->GetCount(), 1054);
  EXPECT_EQ(r.game()->data()->LevelProgress(), 54);
  EXPECT_FLOAT_EQ(r.game()->data()->BarFill(), bar);
}

// On level 2 a stored progress is accepted from 0 to 2000, both ends included. One past the end, a
// negative number, a number stored as text and no entry at all each give way to the score, whose
// 1047 points fit within the level.
TEST(ProgressResume, AStoredProgressTheLevelCannotHoldFallsBackToTheScore) {
  struct Case {
    const char* stored;  // the line that stores it, or nothing
    int progress;
  } cases[] = {{"", 1047},
               {"pref levelProgress 47", 47},
               {"pref levelProgress 0", 0},
               {"pref levelProgress 2000", 2000},  // a full bar that is still open
               {"pref levelProgress 2001", 1047},
               {"pref levelProgress -3", 1047},
               {"pref levelProgress \"47\"", 1047}};
  for (const Case& c : cases) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"pref levelId 2", "pref count 1047", c.stored,
                           "pref currentLevelData \"1;|2;|3;|4;|0;|\"", "start"}));
    EXPECT_EQ(r.game()->data()->LevelProgress(), c.progress) << c.stored;
    EXPECT_EQ(r.game()->data()->GetLevelId(), 2) << c.stored << ": no level is completed";
  }
}

// At INT_MAX the next level's number, 2147483648, no longer fits in an int, and neither does a
// level size of a thousand points per level. Unlike scores and coins, level numbers are shown
// without separators.
TEST(ProgressBadLevels, ALevelBelowOneIsLevelOneAndTheTopLevelDoesNotOverflow) {
  struct Case {
    int stored;
    const char* shown;
    const char* next;
  } cases[] = {{0, "1", "2"}, {-5, "1", "2"}, {INT_MAX, "2147483647", "2147483648"}};
  for (const Case& c : cases) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"pref levelId " + std::to_string(c.stored), "pref count 123456",
                           "pref currentLevelData \"1;|2;|3;|4;|0;|\"", "start"}));
    EXPECT_EQ(TextOf(*r.game(), "CurrentLevel"), c.shown);
    EXPECT_EQ(TextOf(*r.game(), "NextLevel"), c.next);
    // It plays on: shots, merges and a restart.
    ASSERT_TRUE(RunAll(r, {"shoot 0", "settle", "shoot 1", "settle", "tap RestartGame", "settle"}));
    // The restart has just set the score back to 0, so this one call takes it to the largest int
    // without running past it.
    r.game()->data()->AddResultCount(INT_MAX);
    r.game()->data()->SetDisplayLevelUpParam();
    // A level number that wrapped round past INT_MAX would be negative and fail here.
    EXPECT_GE(r.game()->data()->GetLevelId(), 1);
  }
}

struct PurchaseCase {
  const char* name;
  int coins;
  int op;  // 1: one hammer, 3: three hammers, 0: a continue for 250
  int coinsAfter;
  int hammersAfter;
  bool bought;
};
void PrintTo(const PurchaseCase& c, std::ostream* os) {
  *os << c.name;
}

class Purchases : public ::testing::TestWithParam<PurchaseCase> {};

// Each case starts with the default two hammers and checks the balance, the store, the label and
// the sound together, so that a refused purchase is shown to leave all of them as they were.
TEST_P(Purchases, CostCoinsOrChangeNothing) {
  const PurchaseCase& c = GetParam();
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  ASSERT_TRUE(RunAll(r, {"pref CoinCount " + std::to_string(c.coins), "start"}));
  DataManagerController& d = *r.game()->data();
  r.game()->calls().Take();
  bool result = true;
  if (c.op == 1) d.ByX1Hummer(0);
  if (c.op == 3) d.ByX3Hummer(0);
  if (c.op == 0) result = d.ByContinue(250);
  // Only the continue gives an answer to check; the hammer calls leave result at true, and their
  // outcome is judged by the balance and the hammer count below.
  EXPECT_EQ(result, c.op == 0 ? c.bought : true);
  EXPECT_EQ(d.GetCoinCount(), c.coinsAfter);
  EXPECT_EQ(d.GetHummerCount(), c.hammersAfter);
  // On a refusal the store must still hold the amount from the pref line, a negative one included.
  EXPECT_EQ(prefs.GetInt("CoinCount", -1), c.bought ? c.coinsAfter : c.coins);
  EXPECT_EQ(TextOf(*r.game(), "CoinCount"), DataManagerController::IntFormat(c.coinsAfter))
      << "no count-down";
  const auto e = r.game()->calls().Take();
  EXPECT_EQ(std::count(e.begin(), e.end(), "sound:BuyItemSoundPlay"), c.bought ? 1 : 0);
}

// Prices are met exactly and missed narrowly: 100 coins buy one hammer and 99 do not, 250 buy a
// continue and 249 do not. 240 coins would pay for two single hammers, yet asking for three at 250
// must buy none.
INSTANTIATE_TEST_SUITE_P(
    Wallet, Purchases,
    ::testing::Values(PurchaseCase{"OneHammerFor100", 100, 1, 0, 3, true},
                      PurchaseCase{"OneHammerShort", 99, 1, 99, 2, false},
                      PurchaseCase{"ThreeHammersShort", 240, 3, 240, 2, false},
                      PurchaseCase{"ThreeHammersFor250", 250, 3, 0, 5, true},
                      PurchaseCase{"ContinueFor250", 250, 0, 0, 2, true},
                      PurchaseCase{"ContinueShort", 249, 0, 249, 2, false},
                      PurchaseCase{"NegativeBalanceBuysNothing", -50, 1, -50, 2, false}),
    [](const ::testing::TestParamInfo<PurchaseCase>& p) { return std::string(p.param.name); });

// At zero the count on the button goes blank to make room for the plus, while the second label
// still reads "0". Adding hammers has to undo both changes, so the test goes 1, 0, 3.
TEST_F(Progress, TheLastHammerShowsThePlusInItsPlace) {
  Run({"pref HummerCount 1", "start"});
  Data().AddHummerCount(-1);
  EXPECT_TRUE(Data().hummerButtonPlus.Get()->activeSelf());
  EXPECT_EQ(Data().hummerCountText.Get<Text>()->text, "");
  EXPECT_EQ(Data().hummerCountText1.Get<Text>()->text, "0");
  EXPECT_EQ(prefs.GetInt("HummerCount", -1), 0);
  Data().AddHummerCount(3);
  EXPECT_FALSE(Data().hummerButtonPlus.Get()->activeSelf());
  EXPECT_EQ(Data().hummerCountText.Get<Text>()->text, "3");
}

// A zero must be told apart from a missing key, or a player who had spent everything would get the
// default 200 coins and two hammers back at the next start.
TEST_F(Progress, AStoredZeroReadsAsZeroNotAsItsDefault) {
  Run({"pref HummerCount 0", "pref CoinCount 0", "start"});
  EXPECT_EQ(Data().GetHummerCount(), 0);
  EXPECT_EQ(Data().GetCoinCount(), 0);
  EXPECT_TRUE(Data().hummerButtonPlus.Get()->activeSelf());
}

// The store gets the full 260 before any frame runs, while the label climbs by 2 a step: 202
// first, then 30 steps in all for 60 coins. A tick on every tenth step makes three. The second
// argument of ByCoin decides whether the ticks are heard, and both ways take the same climb.
TEST_F(Progress, CoinsAreStoredAtOnceAndRollUpWithTicksEveryTenthFrame) {
  Run({"start", "step 0.05"});
  // Empties the events so far, so that the sound counts below cover only the coins added here.
  Events();
  Data().ByCoin(60, false);
  EXPECT_EQ(prefs.GetInt("CoinCount", 0), 260);
  EXPECT_EQ(Data().coinCountText.Get<Text>()->text, "202") << "the first step runs at once";
  Run({"step 1"});
  EXPECT_EQ(Data().coinCountText.Get<Text>()->text, "260");
  EXPECT_EQ(Data().coinCountText1.Get<Text>()->text, "260");
  EXPECT_EQ(Count(Events(), "sound:ChangeCoinsValuePlay"), 0);
  Data().ByCoin(60, true);
  Run({"step 1"});
  EXPECT_EQ(Count(Events(), "sound:ChangeCoinsValuePlay"), 3) << "on the 10th, 20th and 30th step";
  EXPECT_EQ(Data().coinCountText.Get<Text>()->text, "320");
}

}  // namespace
}  // namespace tp::testing

namespace tp::testing {
namespace {

// Changes every part of the saved state before the reload except the level: four shots alter the
// board, the ball and the score, and a hammer bought for 100 turns 120 coins into 20 and 5 hammers
// into 6.
TEST_F(Progress, AReloadResumesTheSameBoardBallScoreLevelAndWallet) {
  Run({"pref levelId 4", "pref CoinCount 120", "pref HummerCount 5", "start"});
  for (const char* l :
       {"shoot 0", "settle", "shoot 1", "settle", "shoot 2", "settle", "shoot 2", "settle"})
    Run({l});
  Data().ByX1Hummer(0);
  // The board, ball and score are copied out as plain values, so the comparison after the reload
  // does not depend on objects of the game before it.
  const std::string board = Board().BoardText();
  const int ball = Board().CurrentBall()->_ballValue;
  const int score = Data().GetCount();
  Run({"reload"});
  EXPECT_EQ(Board().BoardText(), board);
  EXPECT_EQ(Board().CurrentBall()->_ballValue, ball);
  EXPECT_EQ(Data().GetCount(), score);
  EXPECT_EQ(Data().GetLevelId(), 4);
  EXPECT_EQ(Data().GetCoinCount(), 20);
  EXPECT_EQ(Data().GetHummerCount(), 6);
  // Checked with no step after the reload: the resumed score has to be on the label in full at
  // once, not counted up from 0.
  EXPECT_EQ(TextOf(*runner.game(), "ResultCount"), DataManagerController::IntFormat(score));
}

}  // namespace
}  // namespace tp::testing
