// One save point: whatever a player action changes reaches the store together, so that a
// restart at any frame reopens the game as it stood before the action or as it stands after
// it. The save point itself, every kind of action with the game reopened at every frame after
// it, and the restarts that once lost a player's hammer, level or reward.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "board/BoardText.h"
#include "board/Replay.h"
#include "effects/WinAnimationManager.h"
#include "game_fixture.h"
#include "tests/invariants.h"
#include "saves/SaveProgressController.h"
#include "tests/watched_store.h"

namespace tp::testing {
namespace {

// --- The save point on its own -----------------------------------------------------------

// A store that keeps the whole key set at each commit: an outermost batch's end, or a write
// outside any batch. Its memory is a base of its own, so that it is made before the watcher.
struct InMemory {
  MemoryPreferenceStore memory;
};
// InMemory is listed before WatchedStore because bases are built in the order they are declared:
// the watcher's constructor is handed `memory`, which must exist by then. Swapping the two would
// pass on an object not yet made.
class CommitLog final : private InMemory, public WatchedStore {
 public:
  CommitLog() : WatchedStore(memory) {}
  // A string value is written as -999, so a KeySet can show that a string key is there but not
  // what it holds.
  std::map<std::string, int> Keys() const {
    std::map<std::string, int> keys;
    for (const auto& [k, v] : memory.All())
      keys[k] = std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : -999;
    return keys;
  }
  // This and StoreInt read the memory beneath the save point, so they show what a restart would
  // find rather than what the running game reads. StoreInt gives 0 for a missing key, hence the
  // separate StoreHas.
  bool StoreHas(std::string_view k) const { return memory.HasKey(k); }
  int StoreInt(std::string_view k) const { return memory.GetInt(k, 0); }
  std::vector<std::map<std::string, int>> commits;

 private:
  // Takes a full copy, so an earlier entry of `commits` keeps what the store held at that moment
  // while later writes change the memory.
  void Committed() override { commits.push_back(Keys()); }
};

using KeySet = std::map<std::string, int>;

TEST(SavePoint, HeldWritesAreReadBackAndLandTogetherAtTheCommit) {
  CommitLog store;
  SavePoint save(store);
  save.SetInt("a", 1);
  EXPECT_EQ(store.commits.size(), 1u) << "nothing held: a write goes through at once";
  save.Hold();
  save.SetInt("a", 2);
  save.SetInt("b", 3);
  save.SetString("c", "x");
  EXPECT_EQ(store.StoreInt("a"), 1) << "the store has not seen the held write";
  EXPECT_FALSE(store.StoreHas("b"));
  EXPECT_EQ(save.GetInt("a", 0), 2) << "the game reads what it wrote";
  EXPECT_TRUE(save.HasKey("b"));
  EXPECT_EQ(save.GetString("c", ""), "x");
  EXPECT_EQ(save.GetInt("c", -1), -1) << "a key of the other kind reads as the default";
  // The store holds `a` and the hold has `a`, `b` and `c`; `a` must be counted once, so All has to
  // lay the held writes over the stored ones instead of adding the two sets up.
  EXPECT_EQ(save.All().size(), 3u);
  save.Commit();
  ASSERT_EQ(store.commits.size(), 2u) << "one commit for the whole action";
  EXPECT_EQ(store.commits.back(), (KeySet{{"a", 2}, {"b", 3}, {"c", -999}}));
  EXPECT_FALSE(save.Holding());
  // A second Commit must do nothing at all: even an empty batch sent to the store would show up
  // here as a third entry.
  save.Commit();
  EXPECT_EQ(store.commits.size(), 2u) << "nothing held: a commit writes nothing";
}

TEST(SavePoint, AGameThatEndsBeforeTheCommitHasWrittenNothingOfTheAction) {
  CommitLog store;
  {
    SavePoint save(store);
    save.SetInt("levelId", 1);
    save.Hold();
    // These two stay in the hold when `save` goes out of scope. Its destructor must drop them:
    // writing them out would store half of an action that was never finished.
    save.SetInt("levelId", 2);
    save.SetInt("HummerCount", 1);
  }
  EXPECT_EQ(store.Keys(), (KeySet{{"levelId", 1}}));
  EXPECT_EQ(store.commits.size(), 1u);
}

TEST(SavePoint, BatchesInsideAHoldJoinItAndACommitInsideOneWaitsForItsClose) {
  CommitLog store;
  SavePoint save(store);
  save.Hold();
  save.SetInt("a", 1);
  save.BeginBatch();
  save.SetInt("b", 2);
  save.BeginBatch();
  // Two batches are open, so this only marks the commit as wanted. It is carried out when the
  // outer batch closes, which is why `c` and even `d`, written after the inner one closed, land in
  // the same commit.
  save.Commit();  // asked for inside the batches: what they write after it belongs with it
  save.SetInt("c", 3);
  save.EndBatch();
  EXPECT_TRUE(store.commits.empty());
  save.SetInt("d", 4);
  save.EndBatch();
  ASSERT_EQ(store.commits.size(), 1u);
  EXPECT_EQ(store.commits[0], (KeySet{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
  save.SetInt("e", 5);
  EXPECT_EQ(store.commits.size(), 2u) << "past the commit, writes go through again";
}

TEST(SavePoint, ABatchOpenedBeforeTheHoldTakesTheHeldWritesWithIt) {
  CommitLog store;
  SavePoint save(store);
  save.BeginBatch();
  save.SetInt("a", 1);
  // The batch is already open when the hold begins, so `a` was written outside the hold and `b`
  // inside it. Commit ends the hold but not the batch, and nothing may land until EndBatch, when
  // `a`, `b` and `c` arrive as one.
  save.Hold();
  save.SetInt("b", 2);
  save.Commit();
  save.SetInt("c", 3);
  EXPECT_TRUE(store.commits.empty());
  save.EndBatch();
  ASSERT_EQ(store.commits.size(), 1u);
  EXPECT_EQ(store.commits[0], (KeySet{{"a", 1}, {"b", 2}, {"c", 3}}));
}

// --- Every kind of action, with a restart at every frame after it -------------------------

// Six balls in every column, bottoms 0, 1, 2, 3, 0: a shooter ball of 4 has nowhere to go.
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";
// What a continue leaves of kFullBoard: each column loses its two lowest balls and goes from six
// to four.
const std::string kTrimmed = "5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|";
// A shot of 4 into column 0 merges two 32s: 64 points.
const std::string kMergeBoard = "4;|1;|2;|3;|0;|";

// Gives script lines, not a store: they must run before "start", which reads what they set. The
// score is also written as the level's progress, as if all of it had been made in level 1, so it
// should stay below the 1000 that completes that level.
std::vector<std::string> Saved(const std::string& board, int shooter, int score) {
  return {"pref bestCount 100", "pref currentLevelData \"" + board + "\"",
          "pref currentBallValue " + std::to_string(shooter), "pref count " + std::to_string(score),
          "pref levelProgress " + std::to_string(score)};
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the game draws at random, which the change takes from the game as it is after.
constexpr int kDrawn = -2;  // the next ball at the shooter
// Not a board text, so no real board can equal it. The test swaps it for the board found after the
// action once it has checked that board's shape.
const std::string kNewRow = "(a new first row)";

// `change` is given a copy of the figures before the action and sets only what should differ. A
// figure it leaves alone is thereby required to stay the same, so a strike that also cost coins
// would fail.
struct ActionCase {
  const char* name;
  std::vector<std::string> setup;   // ends at rest, before the action
  std::vector<std::string> action;  // the frame after its last line is offset 0
  // What the action must have done, so that no case passes by doing nothing.
  std::function<void(const Figures& before, Figures& want)> change;
};

// GoogleTest finds this by argument lookup and uses it wherever it prints the parameter, so a
// failing case shows its name instead of its raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << c.name;
}

// The game reopened on a copy of the store; then, when given, `also` looks at it further.
Figures Reopen(const MemoryPreferenceStore& at,
               const std::function<void(ScriptRunner&)>& also = {}) {
  // The reopened game writes to this copy, so looking at one frame cannot disturb the session
  // still being played or the frames after it.
  MemoryPreferenceStore copy = at;  // the store as a restart at this frame finds it
  std::ostringstream out;
  // The seed differs from the 1 the tests play with, so a ball or row drawn anew on reopening
  // cannot be relied on to match the one the first game drew; it has to come from the store.
  ScriptRunner r(copy, 7, out);
  EXPECT_TRUE(r.RunLine("start"));
  if (also) also(r);
  return FiguresOf(*r.game());
}

class EveryAction : public ::testing::TestWithParam<ActionCase> {};

// The store is sampled frame by frame first and judged afterwards, because the figures after the
// action are known only once the game has settled. The samples must then read as a run of `before`
// followed by a run of `after`, with nothing mixed in between.
TEST_P(EveryAction, ARestartAtAnyFrameFindsTheGameBeforeOrAfterIt) {
  const ActionCase& c = GetParam();
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  for (const std::string& l : Join(c.setup, {"settle"}))
    ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  const Figures before = FiguresOf(*r.game());
  // A condition for all that follows: if the store already lagged behind the game at rest, no
  // sample could be told apart as before or after.
  ASSERT_EQ(Differences(StoredFigures(prefs), before), "") << "at rest the store holds the game";
  for (const std::string& l : c.action) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  std::vector<Figures> reopened;
  // Frame 0 is sampled without a step, right after the action's last line, so there are 121
  // samples covering about two seconds.
  for (int frame = 0; frame <= 120; ++frame) {
    if (frame > 0) {
      ASSERT_TRUE(r.RunLine("step 0.0167"));
    }
    reopened.push_back(Reopen(prefs));
  }
  ASSERT_TRUE(r.RunLine("settle"));
  const Figures after = FiguresOf(*r.game());
  // Starting from `before` turns the case's short list of changes into a full set of figures,
  // which is compared with the settled game before any sample is judged.
  Figures want = before;
  c.change(before, want);
  if (want.shooter == kDrawn) want.shooter = after.shooter;
  if (want.board == kNewRow) {
    // Five semicolons are five balls. The row is drawn at random, so its size is checked here and
    // its values are then taken from the game as it is.
    EXPECT_EQ(std::count(after.board.begin(), after.board.end(), ';'), 5) << after.board;
    want.board = after.board;
  }
  ASSERT_EQ(Differences(after, want), "") << "the action did not do what it does";
  EXPECT_EQ(Differences(StoredFigures(prefs), after), "") << "at rest the store holds the game";
  bool landed = false;
  for (int frame = 0; frame <= 120; ++frame) {
    const Figures& got = reopened[static_cast<size_t>(frame)];
    // Once a sample equals `after`, `landed` stays set, and a later sample equal to `before` is a
    // failure too: the store may not go back.
    if (got == after) {
      landed = true;
    } else if (landed || got != before) {
      ADD_FAILURE() << "restarted " << frame << " frames after the action: " << Describe(got)
                    << "\n  against before: " << Differences(got, before)
                    << "\n  against after: " << Differences(got, after);
      // The first bad frame tells what went wrong; later ones would mostly repeat it.
      break;
    }
  }
  // An action whose save comes later than the last sample is accepted, provided that sample still
  // shows the game untouched. The comparison at rest above has already made sure that the save
  // does arrive.
  EXPECT_TRUE(landed || reopened.back() == before);
}

INSTANTIATE_TEST_SUITE_P(
    SavePoint, EveryAction,
    ::testing::Values(
        ActionCase{"AShotAndItsChain",
                   Join(Saved("2;1;|0;3;|1;2;|4;|0;|", 2, 0), {"start"}),
                   {"shoot 2"},
                   [](const Figures& b, Figures& w) {
                     // The 2 lands under the 2 in column 2 and makes a 3, a ball of 16. That
                     // stands beside the 3 in column 1, and the two make a 4, a ball of 32. 16 +
                     // 32 gives the 48 points.
                     w.board = "2;1;|0;4;|1;|4;|0;|";
                     w.score = b.score + 48;
                     w.progress = b.progress + 48;
                     w.shooter = kDrawn;
                   }},
        ActionCase{"AShotThatCompletesALevel",
                   Join(Saved(kMergeBoard, 4, 990), {"start"}),
                   {"shoot 0"},
                   [](const Figures& b, Figures& w) {
                     // 4 and 4 make a 5, worth 64: 990 + 64 = 1054. Level 1 takes 1000 of that,
                     // which leaves 54 towards level 2 and one reward due. Score, level, progress
                     // and reward must all arrive with the board.
                     w.board = "5;|1;|2;|3;|0;|";
                     w.score = 1054;
                     w.level = 2;
                     w.progress = 54;
                     w.rewardsDue = 1;
                     w.shooter = kDrawn;
                     (void)b;
                   }},
        ActionCase{"AChainAcrossTwoLevels",
                   Join(Saved("9;8;|0;|1;|2;|3;|", 8, 990), {"start"}),
                   {"shoot 0"},
                   [](const Figures&, Figures& w) {
                     w.board = "10;|0;|1;|2;|3;|";
                     // 8 and 8 make a 9, worth 1024, which meets the 9 above it and makes a 10,
                     // worth 2048. The total of 4062 covers the 1000 of level 1 and the 2000 of
                     // level 2, so 1062 is left in level 3 and two rewards are due.
                     w.score = 990 + 1024 + 2048;
                     w.level = 3;
                     w.progress = 990 + 1024 + 2048 - 1000 - 2000;
                     w.rewardsDue = 2;
                     w.shooter = kDrawn;
                   }},
        ActionCase{"AHammerStrikeAndItsChain",
                   Join(Saved("0;1;|2;|3;|5;|1;|", 3, 0), {"pref HummerCount 3", "start"}),
                   {"tap PowerUpSelect", "step 0.3", "ball 0 1"},
                   [](const Figures& b, Figures& w) {
                     // The struck ball is the second one of column 0. Nothing left on the board
                     // matches a neighbour, so score and shooter stay as they were and the hammer
                     // is the only price.
                     w.board = "0;|2;|3;|5;|1;|";
                     w.hammers = b.hammers - 1;
                   }},
        ActionCase{"AStrikeThatSetsOffMerges",
                   Join(Saved("1;3;|1;|2;|4;|0;|", 2, 0), {"pref HummerCount 1", "start"}),
                   {"tap PowerUpSelect", "step 0.3", "ball 0 1"},
                   [](const Figures& b, Figures& w) {
                     // With the 3 gone, the 1s at the top of columns 0 and 1 merge into a 2, worth
                     // 8. Column 1 is left empty, which is the `||` in the text, and it keeps the
                     // new 2 apart from the 2 in column 2.
                     w.board = "2;||2;|4;|0;|";
                     w.hammers = 0;
                     w.score = b.score + 8;
                     w.progress = b.progress + 8;
                   }},
        ActionCase{"OneHammerBought",
                   Join(Saved(kMergeBoard, 1, 0), {"pref HummerCount 0", "pref CoinCount 300",
                                                   "start", "tap PowerUpSelect", "settle"}),
                   {"tap ByX1Hummer"},
                   [](const Figures&, Figures& w) {
                     // One hammer costs 100 of the 300 coins. Coins and hammer must be stored
                     // together: a restart between the two would either take the payment for
                     // nothing or give the hammer away.
                     w.coins = 200;
                     w.hammers = 1;
                   }},
        ActionCase{"ThreeHammersBought",
                   Join(Saved(kMergeBoard, 1, 0), {"pref HummerCount 0", "pref CoinCount 300",
                                                   "start", "tap PowerUpSelect", "settle"}),
                   {"tap ByX3Hummer"},
                   [](const Figures&, Figures& w) {
                     // Three hammers cost 250, so 50 of the 300 coins remain.
                     w.coins = 50;
                     w.hammers = 3;
                   }},
        ActionCase{
            "AHammerForAVideo",
            Join(Saved(kMergeBoard, 1, 0), {"pref HummerCount 0", "start", "ad available true",
                                            "tap PowerUpSelect", "settle"}),
            {"tap ShowRewardedVideoPowerupHammerButtonClicked", "ad watch"},
            [](const Figures&, Figures& w) { w.hammers = 1; }},
        ActionCase{"AContinueForCoins",
                   Join(Saved(kFullBoard, 4, 900), {"pref CoinCount 300", "start"}),
                   {"tap ByContinue"},
                   [](const Figures&, Figures& w) {
                     // The continue costs 250 coins, and the payment must land together with the
                     // shortened board, or a restart would find the coins gone and the round still
                     // lost.
                     w.coins = 50;
                     w.board = kTrimmed;
                   }},
        ActionCase{"AContinueForAVideo",
                   Join(Saved(kFullBoard, 4, 900), {"start", "ad available true"}),
                   {"tap ShowRewardedVideoGameOverButtonClicked", "ad watch"},
                   [](const Figures&, Figures& w) { w.board = kTrimmed; }},
        ActionCase{"TheLevelsRewardCollected",
                   Join(Saved(kMergeBoard, 4, 990), {"start", "shoot 0"}),
                   {"tap CoinUpAnimation"},
                   [](const Figures& b, Figures& w) {
                     // The setup's shot has completed level 1, so `before` already has one reward
                     // due. Collecting it pays 10 coins and clears the debt in one commit; apart,
                     // a restart could pay twice or not at all.
                     w.coins = b.coins + 10;
                     w.rewardsDue = 0;
                   }},
        ActionCase{"TheLevelsRewardTripledByAVideo",
                   Join(Saved(kMergeBoard, 4, 990), {"start", "shoot 0", "ad available true"}),
                   {"tap ShowRewardedVideoGetX3RewardButtonClicked", "ad watch"},
                   [](const Figures& b, Figures& w) {
                     // The video triples the plain reward of 10 to 30, and it settles the same
                     // debt, so the plain reward cannot be collected on top.
                     w.coins = b.coins + 30;
                     w.rewardsDue = 0;
                   }},
        ActionCase{"ANewRound",
                   Join(Saved(kMergeBoard, 4, 500), {"start"}),
                   {"tap RestartGame"},
                   [](const Figures&, Figures& w) {
                     w.board = kNewRow;
                     w.shooter = kDrawn;
                     w.score = 0;
                     w.progress = 0;
                     // Ending the round raises the best score from the stored 100 to the round's
                     // 500. The best ball is the 4 on the board, which shows 32, since a value v
                     // stands for 2 to the power v + 1.
                     w.bestScore = 500;
                     w.bestBall = 32;
                   }},
        ActionCase{"ALostRoundGivenUp",
                   Join(Saved(kFullBoard, 4, 900), {"start"}),
                   {"tap LooseGame"},
                   [](const Figures&, Figures& w) {
                     w.board = kNewRow;
                     w.shooter = kDrawn;
                     w.score = 0;
                     w.progress = 0;
                     w.bestScore = 900;
                     // The highest ball of kFullBoard is a 6, which shows 2 to the power 7, or
                     // 128.
                     w.bestBall = 128;
                   }}),
    [](const ::testing::TestParamInfo<ActionCase>& p) { return std::string(p.param.name); });

// --- The replay code at every frame of an action ------------------------------------------

// What is wrong with the code stored beside a round: it must be read, and its end must be
// the stored board, shooter and score.
std::string StoredCodeFault(const PreferenceStore& store, const RoundKeys& keys) {
  // The code is played through and its end compared with the board, shooter and score stored under
  // the same set of keys. The answer is a text rather than a bool so that a failing assertion
  // shows which of them disagree.
  const std::string code = store.GetString(keys.replay, "");
  const replay::ReadResult read = replay::Read(code);
  if (!read) return "the stored code \"" + code + "\" is refused: " + read.error;
  const std::string text = store.GetString(keys.board, "");
  const std::optional<BoardColumns> board = ParseBoardText(text, 6, rules::kValues);
  if (!board) return "the stored board " + text + " is not one";
  rules::Columns stored;
  // Runs over the rules' number of columns, so the parsed board must have at least that many.
  for (size_t c = 0; c < stored.size(); ++c) stored[c] = (*board)[c];
  // A missing shooter reads as -1, which is no ball value, so a round stored without one is
  // reported as a mismatch. A missing score counts as 0.
  if (read.end.columns != stored || read.end.shooter != store.GetInt(keys.ball, -1) ||
      read.end.score != store.GetInt(keys.count, 0))
    return "the stored code " + code + " ends elsewhere than the stored round " + text +
           " (shooter " + std::to_string(store.GetInt(keys.ball, -1)) + ", score " +
           std::to_string(store.GetInt(keys.count, 0)) + ")";
  return {};
}

// The same of the code a game keeps for the round it shows.
std::string GameCodeFault(Game& game) {
  UserController& board = *game.board();
  const std::string code = board.ReplayCode();
  const replay::ReadResult read = replay::Read(code);
  if (!read) return "the game's code \"" + code + "\" is refused: " + read.error;
  // May be null when no ball stands at the shooter. That is turned into -1, so it is reported as a
  // mismatch unless the code's end says the same.
  const BallController* ball = board.CurrentBall();
  if (read.end.columns != board.Values() || read.end.shooter != (ball ? ball->_ballValue : -1) ||
      read.end.score != game.data()->GetCount())
    return "the game's code " + code + " ends elsewhere than its board " + board.BoardText();
  return {};
}

struct CodeCase {
  const char* name;
  std::vector<std::string> setup;  // ends at rest, before the action
  // Counted in days since the Unix epoch. Without a value the action is made in the endless round,
  // and the code is looked for under that round's keys.
  std::optional<int> day;          // the daily round the action is made in
  std::vector<std::string> action;
  replay::Action::Type made;  // the action the code gains
};

void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << c.name;
}

// A board that has lost without merging (each column full, 5 6 5 6 5 and 6 5 6 5 6 in turn,
// lowest balls 0 1 2 3 0; a 4 at the shooter).
const std::string kLostBoard = "5;6;5;6;5;0;|6;5;6;5;6;1;|5;6;5;6;5;2;|6;5;6;5;6;3;|5;6;5;6;5;0;|";

class CodeAtEveryFrame : public ::testing::TestWithParam<CodeCase> {};

// Checks the stored code in two ways at each frame: against the round stored beside it, and in a
// game reopened from that store. At the end it checks that the action added exactly one entry to
// the code and that the store changed from the old code to the new one in a single step.
TEST_P(CodeAtEveryFrame, ARestartFindsAStoredCodeThatEndsAtTheStoredRound) {
  const CodeCase& c = GetParam();
  const RoundKeys& keys = c.day ? kDailyRoundKeys : kEndlessRoundKeys;
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  for (const std::string& l : c.setup) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  // The daily round is opened only after the setup has started the game, because the start opens
  // the endless one. The settle that follows lets it come to rest before its code is read as
  // `before`.
  if (c.day) r.game()->board()->OpenRound(*c.day);
  ASSERT_TRUE(r.RunLine("settle"));
  ASSERT_EQ(StoredCodeFault(prefs, keys), "");
  const std::string before = prefs.GetString(keys.replay, "");
  for (const std::string& l : c.action) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  std::vector<std::string> stored;
  for (int frame = 0; frame <= 120; ++frame) {
    if (frame > 0) {
      ASSERT_TRUE(r.RunLine("step 0.0167"));
    }
    SCOPED_TRACE("restarted " + std::to_string(frame) + " frames after the action");
    // Must hold in the middle of the action too. If the code and the board were written at
    // different moments, some frame would find a code that ends at a board other than the stored
    // one.
    ASSERT_EQ(StoredCodeFault(prefs, keys), "");
    stored.push_back(prefs.GetString(keys.replay, ""));
    Reopen(prefs, [&](ScriptRunner& reopened) {
      // The app opens on the endless round; the player goes back to the daily one.
      if (c.day) reopened.game()->board()->OpenRound(*c.day);
      EXPECT_EQ(GameCodeFault(*reopened.game()), "");
      // Reopening must carry on the stored code unchanged. A code made anew from the board would
      // also end at the right place, but it would have lost the moves that led there.
      EXPECT_EQ(reopened.game()->board()->ReplayCode(), stored.back());
    });
  }
  ASSERT_TRUE(r.RunLine("settle"));
  EXPECT_EQ(GameCodeFault(*r.game()), "");
  const std::string after = r.game()->board()->ReplayCode();
  // A code only grows at its end, so the one before the action must be a prefix of the one after
  // it.
  ASSERT_EQ(after.substr(0, before.size()), before);
  const replay::ReadResult read = replay::Read(after);
  ASSERT_TRUE(read);
  // Counted from both codes, since the code before the action need not be free of actions itself.
  ASSERT_EQ(read.round->actions.size(), replay::Read(before).round->actions.size() + 1)
      << "the action is one more in the code: " << before << " then " << after;
  EXPECT_EQ(read.round->actions.back().type, c.made);
  // Between the two, the store holds the code before the action until it holds the one after.
  bool landed = false;
  for (size_t frame = 0; frame < stored.size(); ++frame) {
    // The store may hold just the two codes, first the old and then the new. Unlike in
    // EveryAction, the new one has to be there within the frames sampled.
    if (stored[frame] == after)
      landed = true;
    else
      EXPECT_TRUE(!landed && stored[frame] == before)
          << frame << " frames after: " << stored[frame];
  }
  EXPECT_TRUE(landed) << "the action's code was stored within 120 frames";
}

// The shot, strike and continue are made in the endless round and the last case in a daily one.
// There the 2 shot into column 2 merges with the 2 above it, so the code is also tested under the
// daily round's keys.
INSTANTIATE_TEST_SUITE_P(
    Replay, CodeAtEveryFrame,
    ::testing::Values(
        CodeCase{"AShotAndItsChain",
                 Join(Saved("2;1;|0;3;|1;2;|4;|0;|", 2, 0), {"start"}),
                 std::nullopt,
                 {"shoot 2"},
                 replay::Action::Type::Shot},
        // The 3 struck, the 2 below it moves up beside the other 2.
        CodeCase{"AStrikeThatSetsOffMerges",
                 Join(Saved("1;3;2;|4;2;|0;|3;|0;|", 2, 0), {"pref HummerCount 1", "start"}),
                 std::nullopt,
                 {"tap PowerUpSelect", "step 0.3", "ball 0 1"},
                 replay::Action::Type::Strike},
        CodeCase{"AContinueForCoins",
                 Join(Saved(kLostBoard, 4, 900), {"pref CoinCount 300", "start"}),
                 std::nullopt,
                 {"tap ByContinue"},
                 replay::Action::Type::Continue},
        // 2026-12-25's board: 0 1 2 0 2 with a 2 at the shooter, which merges under column 2.
        CodeCase{"ADailyShot",
                 {"pref bestCount 100", "start"},
                 20812,
                 {"shoot 2"},
                 replay::Action::Type::Shot}),
    [](const ::testing::TestParamInfo<CodeCase>& p) { return std::string(p.param.name); });

// A round stored before the game kept codes (a board without one) goes on with a code made
// from the board as it stands, which plays back to it on a fresh game, before and after a shot.
TEST(CodeAtEveryFrame, ARoundStoredWithoutACodeGetsOneThatPlaysBackToIt) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  // Saved sets the board, shooter and score but no replay code, which is how such an older round
  // looks to the game.
  for (const std::string& l : Join(Saved("2;1;|0;3;|1;2;|4;|0;|", 2, 700), {"start"}))
    ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  // The first pass looks at the round as resumed, the second after a shot, whose chain brings the
  // score from 700 to 748.
  for (const char* next : {"", "shoot 2"}) {
    if (*next) {
      ASSERT_TRUE(r.RunLine(next));
      ASSERT_TRUE(r.RunLine("settle"));
    }
    SCOPED_TRACE(*next ? next : "resumed");
    ASSERT_EQ(GameCodeFault(*r.game()), "");
    const std::string code = r.game()->board()->ReplayCode();
    const replay::ReadResult read = replay::Read(code);
    ASSERT_TRUE(read);
    const replay::Round& round = *read.round;
    // Holds in both passes: the code starts from the board as it was resumed, and the shot is an
    // action added to it rather than a new starting point.
    EXPECT_EQ(round.first, (rules::Columns{{{2, 1}, {0, 3}, {1, 2}, {4}, {0}}}));
    EXPECT_EQ(round.startScore, 700);
    MemoryPreferenceStore fresh;
    std::ostringstream watchOut;
    // An empty store and another seed, so the code alone has to supply the board, the balls and
    // the score; nothing in this game could match by chance of its own draws.
    ScriptRunner watch(fresh, 9, watchOut);
    ASSERT_TRUE(watch.RunLine("start"));
    ASSERT_TRUE(watch.PlayReplay(code)) << watch.Error();
    EXPECT_EQ(watch.game()->board()->Values(), r.game()->board()->Values());
    EXPECT_EQ(watch.game()->board()->CurrentBall()->_ballValue,
              r.game()->board()->CurrentBall()->_ballValue);
    EXPECT_EQ(watch.game()->data()->GetCount(), r.game()->data()->GetCount());
  }
  EXPECT_EQ(StoredCodeFault(prefs, kEndlessRoundKeys), "");
}

// --- The restarts that once lost what a player had ----------------------------------------

// A game on a store of its own; Fresh() begins another, as a player new to the case.
class Restart : public ::testing::Test {
 protected:
  // The order of the members matters: the runner is built on `prefs` and `out`, so they must come
  // before it, and they also outlive it when the session is destroyed.
  struct Session {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner{prefs, 1, out};
  };
  void Fresh() { s_ = std::make_unique<Session>(); }
  void Run(std::initializer_list<std::string> lines) {
    // ASSERT leaves only this method, not the test that called it. After a refused line the test
    // goes on, and its later failures may just follow from the first.
    for (const std::string& l : lines)
      ASSERT_TRUE(s_->runner.RunLine(l)) << l << ": " << s_->runner.Error();
  }
  // The extra lines run after the saved round, so they can override its keys, and before "start",
  // which is when the game reads them.
  void Start(const std::string& board, int shooter, int score,
             std::initializer_list<std::string> more = {}) {
    Fresh();
    for (const std::string& l : Saved(board, shooter, score)) Run({l});
    for (const std::string& l : more) Run({l});
    Run({"start"});
  }
  UserController& Board() { return *s_->runner.game()->board(); }
  DataManagerController& Data() { return *s_->runner.game()->data(); }
  WinAnimationManager& Win() {
    // Looked up again at each call, so no test holds on to a component over a reload.
    return *s_->runner.game()
                ->scene()
                .Find("WinAnimationManager")
                ->GetComponent<WinAnimationManager>();
  }
  ScriptRunner& Runner() { return s_->runner; }
  // -1 stands for a missing key, so a value that was never written cannot pass for a stored 0.
  int Stored(std::string_view key) { return s_->prefs.GetInt(key, -1); }
  std::vector<std::string> Events() { return s_->runner.game()->calls().Take(); }
  static int Count(const std::vector<std::string>& events, const std::string& e) {
    return static_cast<int>(std::count(events.begin(), events.end(), e));
  }

 private:
  std::unique_ptr<Session> s_;
};

TEST_F(Restart, WithinAStrikesChainBringsBackTheHammerWithTheBallOrNeither) {
  int spent = 0;
  // 21 restarts from 0 to 40 frames after the strike, each in a new session, since a reload ends
  // the action it interrupts.
  for (int frames = 0; frames <= 40; frames += 2) {
    SCOPED_TRACE(frames);
    Start("0;1;|2;|3;|5;|1;|", 3, 0, {"pref HummerCount 3"});
    Run({"tap PowerUpSelect", "step 0.3", "ball 0 1", "step " + std::to_string(frames / 60.0),
         "reload", "settle"});
    const std::string board = Board().BoardText();
    const int hammers = Data().GetHummerCount();
    // Only two pairs are right: three hammers with the struck ball back, or two with it gone. A
    // mixed pair would have cost the player a hammer for nothing or given a free strike.
    EXPECT_TRUE((hammers == 3 && board == "0;1;|2;|3;|5;|1;|") ||
                (hammers == 2 && board == "0;|2;|3;|5;|1;|"))
        << hammers << " hammers with the board " << board;
    EXPECT_EQ(Board().CurrentBall()->_ballValue, 3) << "a strike keeps the ball at the shooter";
    spent += hammers == 2;
  }
  // Both bounds are needed: with 0 or all 21 spent, the restarts would all lie on one side of the
  // save and the pair above would have been tested on one outcome only.
  EXPECT_GT(spent, 0) << "some restarts came after the chain";
  EXPECT_LT(spent, 21) << "and some within it";
}

TEST_F(Restart, AfterALevelCompletingShotFindsTheLevelWithItsBoardAndScore) {
  int landed = 0;
  for (int frames = 20; frames <= 60; frames += 4) {
    SCOPED_TRACE(frames);
    Start(kMergeBoard, 4, 990);
    Run({"shoot 0", "step " + std::to_string(frames / 60.0), "reload"});
    // The board tells which side of the save the restart fell on, and level, score and reward are
    // then required to agree with it.
    const bool shotLanded = Board().BoardText() != kMergeBoard;
    EXPECT_EQ(Data().LevelReached(), shotLanded ? 2 : 1) << Board().BoardText();
    EXPECT_EQ(Data().GetCount(), shotLanded ? 1054 : 990);
    EXPECT_EQ(Data().LevelRewardsDue(), shotLanded ? 1 : 0);
    landed += shotLanded;
  }
  EXPECT_GT(landed, 0);
  // There are 11 restarts, from frame 20 to 60 in steps of 4, so at least one of them must have
  // come before the shot was saved.
  EXPECT_LT(landed, 11);
}

TEST_F(Restart, DuringTheCelebrationOffersTheChoiceAgainWithEitherReward) {
  for (const bool tripled : {false, true}) {
    SCOPED_TRACE(tripled);
    Start("2;1;|0;3;|1;2;|4;|0;|", 2, 990);
    // The chain's 48 points bring 990 to 1038 and complete level 1. After two seconds the
    // celebration is still on its way to the choice, which the next line makes sure of.
    Run({"shoot 2", "step 2"});
    ASSERT_NE(Win().Phase(), "choice") << "restarted before the choice";
    Run({"reload", "settle"});
    EXPECT_EQ(Win().Phase(), "choice");
    EXPECT_EQ(Data().GetLevelId(), 2);
    if (tripled)
      Run({"ad available true", "tap ShowRewardedVideoGetX3RewardButtonClicked", "ad watch"});
    else
      Run({"tap CoinUpAnimation"});
    Run({"settle"});
    // A new player holds 200 coins, so the plain reward gives 210 and the tripled one 230.
    EXPECT_EQ(Data().GetCoinCount(), tripled ? 230 : 210);
    EXPECT_EQ(Stored("CoinCount"), tripled ? 230 : 210);
    EXPECT_EQ(Stored("levelRewardsDue"), 0);
    // A second restart shows that the debt was cleared in the store and not just in the running
    // game; otherwise the choice would be offered and paid again.
    Run({"reload", "settle"});
    EXPECT_TRUE(Win().Phase().empty()) << "paid: nothing more is offered";
    EXPECT_EQ(Data().GetCoinCount(), tripled ? 230 : 210);
  }
}

TEST_F(Restart, PointsArrivingDuringTheCelebrationFillTheNewLevelNotTheOldOneAgain) {
  // 600 points and a chain of 512 + 1024: level 1 is completed once; level 2 needs 2000.
  Start("8;7;|0;|1;|2;|3;|", 7, 600);
  Run({"shoot 0", "settle"});
  auto events = Events();
  EXPECT_EQ(Count(events, "analytics:LevelComplete:1"), 1);
  EXPECT_EQ(Count(events, "win:WinAnimationStart"), 1);
  // 7 and 7 make an 8, worth 512, and with the 8 above it a 9, worth 1024: 600 + 512 + 1024 =
  // 2136. The first merge already passes 1000, so the second one's points come in while level 1
  // counts as done, and 1136 go to level 2.
  EXPECT_EQ(Data().GetCount(), 2136);
  EXPECT_EQ(Data().LevelReached(), 2);
  EXPECT_EQ(Data().LevelProgress(), 1136);
  EXPECT_EQ(Data().GetLevelId(), 2) << "shown once its celebration moved it on";
  Run({"tap CoinUpAnimation", "settle"});
  EXPECT_TRUE(Win().Phase().empty()) << "one celebration";
  EXPECT_EQ(Data().GetCoinCount(), 210);
  EXPECT_FLOAT_EQ(Data().BarFill(), 1136.f / 2000.f);
  Run({"reload", "settle"});
  EXPECT_EQ(Data().GetLevelId(), 2);
  EXPECT_EQ(Data().LevelProgress(), 1136);
  EXPECT_FLOAT_EQ(Data().BarFill(), 1136.f / 2000.f);
  EXPECT_TRUE(Win().Phase().empty());
}

TEST_F(Restart, AChainAcrossTwoLevelsCelebratesEachOnceAndARestartKeepsTheOneNotYetPaid) {
  // 990 points and a chain of 1024 + 2048: level 1 ends at 1000, level 2 at 3000 more.
  Start("9;8;|0;|1;|2;|3;|", 8, 990);
  Run({"shoot 0", "settle"});
  auto events = Events();
  EXPECT_EQ(Count(events, "analytics:LevelComplete:1"), 1);
  EXPECT_EQ(Count(events, "analytics:LevelComplete:2"), 1);
  // LevelReached runs ahead of GetLevelId, which is the level shown: 3 is reached as soon as the
  // chain has scored, while the display moves on by one level with each celebration.
  EXPECT_EQ(Data().LevelReached(), 3);
  EXPECT_EQ(Data().LevelRewardsDue(), 2);
  EXPECT_EQ(Win().Phase(), "choice");
  EXPECT_EQ(Data().GetLevelId(), 2) << "the first celebration shows level 2 begun";
  EXPECT_FLOAT_EQ(Data().BarFill(), 1.f) << "the bar stays full while level 2 waits for its own";
  Run({"tap CoinUpAnimation", "step 0.1"});
  // Read only 0.1 s after the tap: the payment for the first level must be stored at once and not
  // when the celebration ends, as the reload that follows relies on it.
  EXPECT_EQ(Stored("levelRewardsDue"), 1);
  Run({"reload", "settle"});
  EXPECT_EQ(Data().GetCoinCount(), 210);
  EXPECT_EQ(Win().Phase(), "choice") << "the second level's reward is offered again";
  EXPECT_EQ(Data().GetLevelId(), 3);
  Run({"tap CoinUpAnimation", "settle"});
  EXPECT_TRUE(Win().Phase().empty());
  EXPECT_EQ(Data().GetCoinCount(), 220) << "each level paid once";
  // 990 + 1024 + 2048 is 4062, less the 1000 and 2000 of the first two levels: 1062 of the 3000
  // that level 3 needs.
  EXPECT_FLOAT_EQ(Data().BarFill(), 1062.f / 3000.f);
}

TEST_F(Restart, ADueCelebrationWaitsUnderTheMainMenuAndPlaysWhenTheBoardShows) {
  // A stored level 3 with one reward due means that level 2 is completed but not yet celebrated.
  // The 300 points are progress already made in level 3.
  Start(kMergeBoard, 1, 300, {"pref levelId 3", "pref levelRewardsDue 1", "menu"});
  Scene& scene = Runner().game()->scene();
  int frames = 0;
  // Frames are run by hand instead of with "settle", so that the test itself sees the game reach a
  // state that only input can change, and within 600 frames.
  while (frames < 600 && !std::isinf(scene.SecondsUntilChange())) {
    Runner().backend()->Frame();
    ++frames;
  }
  EXPECT_LT(frames, 600) << "the menu over a due celebration rests";
  EXPECT_TRUE(Win().Phase().empty());
  // Until the celebration has played, the display stays on the finished level with a full bar, and
  // the 300 points towards level 3 remain hidden.
  EXPECT_EQ(Data().GetLevelId(), 2) << "level 3 is not shown before its celebration";
  EXPECT_FLOAT_EQ(Data().BarFill(), 1.f);
  Run({"tap StartButtonClick", "settle"});
  EXPECT_EQ(Win().Phase(), "choice");
  EXPECT_EQ(Data().GetLevelId(), 3);
  Run({"tap CoinUpAnimation", "settle"});
  EXPECT_FLOAT_EQ(Data().BarFill(), 300.f / 3000.f);
  EXPECT_EQ(Data().GetCoinCount(), 210);
}

TEST_F(Restart, StoredRewardsDueAreOnlyThoseTheLevelReachedCanOwe) {
  struct Case {
    // Reaching level n completes n - 1 levels, so the debt is held between 0 and n - 1: at level 3
    // a stored -4 becomes 0 and a stored 7 becomes 2, at level 1 nothing can be due, and at level
    // 5 a stored 1 stays as it is.
    int level, storedDue, due;
  } cases[] = {{3, -4, 0}, {3, 7, 2}, {1, 1, 0}, {5, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.storedDue));
    Start(kMergeBoard, 1, 0,
          {"pref levelId " + std::to_string(c.level),
           "pref levelRewardsDue " + std::to_string(c.storedDue)});
    EXPECT_EQ(Data().LevelRewardsDue(), c.due);
    EXPECT_EQ(Data().LevelReached(), c.level);
    Run({"settle"});
    // The corrected debt, not the stored one, decides whether a celebration plays: with 0 due
    // there must be none, even though the store asked for one.
    EXPECT_EQ(Win().Phase(), c.due > 0 ? "choice" : "");
  }
}

}  // namespace
}  // namespace tp::testing
