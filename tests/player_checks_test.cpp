// The checks the soak makes after every line of play as a player would (PlayerChecks in
// tests/invariants.h): the game's own actions pass them, and each fault a player would see
// (coins or a hammer from nowhere, a reward paid twice, points that no merge scored, a store
// behind the game, a reload that finds a mix) makes them fail, naming the figure and values.
#include <functional>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "tests/invariants.h"

namespace tp::testing {
namespace {

// Six balls in every column, bottoms 0, 1, 2, 3, 0: a shooter ball of 4 has nowhere to go.
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";
// A shot of 4 into column 0 merges two 32s: 64 points, past the end of level 1 from 990.
const std::string kMergeBoard = "4;|1;|2;|3;|0;|";

std::vector<std::string> Saved(const std::string& board, int shooter, int score) {
  return {"pref bestCount 100", "pref currentLevelData \"" + board + "\"",
          "pref currentBallValue " + std::to_string(shooter), "pref count " + std::to_string(score),
          "pref levelProgress " + std::to_string(score)};
}

// A game whose every line goes through the checks.
class Checked {
 public:
  Checked() : runner_(prefs, 1, out_) {}
  // Runs the line and returns what the checks say of it.
  std::string Line(const std::string& line) {
    if (!runner_.RunLine(line)) return "the runner refused " + line + ": " + runner_.Error();
    ++number_;
    Game* game = runner_.game();
    if (!game) return {};  // a line before the start
    return checks_.After(*game, prefs, game->calls().Take(), line == "reload", number_);
  }
  // Runs every line; the first fault, with its line.
  std::string Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
      if (std::string fault = Line(l); !fault.empty()) return l + ": " + fault;
    return {};
  }
  Game& game() { return *runner_.game(); }
  DataManagerController& data() { return *runner_.game()->data(); }
  MemoryPreferenceStore prefs;

 private:
  std::ostringstream out_;
  ScriptRunner runner_;
  PlayerChecks checks_;
  long number_ = 0;
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Played {
  const char* name;
  std::vector<std::string> lines;
};

void PrintTo(const Played& p, std::ostream* os) {
  *os << p.name;
}

class TheGamesOwnPlay : public ::testing::TestWithParam<Played> {};

TEST_P(TheGamesOwnPlay, PassesEveryCheckLineByLine) {
  Checked c;
  EXPECT_EQ(c.Lines(GetParam().lines), "");
}

INSTANTIATE_TEST_SUITE_P(
    PlayerChecks, TheGamesOwnPlay,
    ::testing::Values(
        Played{"AChainThatCompletesALevelAndItsRewardTripled",
               Join(Saved(kMergeBoard, 4, 990),
                    {"start", "shoot 0", "settle", "ad available true",
                     "tap ShowRewardedVideoGetX3RewardButtonClicked", "ad watch", "settle"})},
        Played{"ARestartInTheMiddleOfAChainAndTheRewardCollectedAfter",
               Join(Saved(kMergeBoard, 4, 990),
                    {"start", "shoot 0", "step 0.2", "reload", "settle", "shoot 0", "settle",
                     "tap CoinUpAnimation", "settle"})},
        Played{"AStrikeARestartWithinItsChainAndAnother",
               Join(Saved("1;3;|1;|2;|4;|0;|", 2, 0),
                    {"pref HummerCount 2", "start", "tap PowerUpSelect", "step 0.3", "ball 0 1",
                     "step 0.1", "reload", "settle", "tap PowerUpSelect", "step 0.3", "ball 0 1",
                     "settle", "reload", "settle"})},
        Played{"HammersBought", Join(Saved(kMergeBoard, 1, 0),
                                     {"pref HummerCount 0", "pref CoinCount 400", "start",
                                      "tap PowerUpSelect", "settle", "tap ByX3Hummer", "settle"})},
        // With the sound off a purchase and a strike play no sound, so leave no sound event.
        Played{"AHammerBoughtAndStruckWithTheSoundOff",
               Join(Saved("1;3;|1;|2;|4;|0;|", 2, 0),
                    {"pref soundParam 0", "pref HummerCount 0", "pref CoinCount 400", "start",
                     "tap PowerUpSelect", "settle", "tap ByX1Hummer", "tap HummerBankMenuOff",
                     "settle", "tap PowerUpSelect", "step 0.3", "ball 0 1", "settle"})},
        Played{"AContinueForCoinsThenAGivenUpRound",
               Join(Saved(kFullBoard, 4, 900),
                    {"pref CoinCount 600", "start", "settle", "tap ByContinue", "settle", "reload",
                     "settle", "tap RestartGame", "settle"})},
        Played{"AHammerAndAContinueForVideos",
               Join(Saved(kFullBoard, 4, 900),
                    {"pref HummerCount 0", "start", "ad available true",
                     "tap ShowRewardedVideoGameOverButtonClicked", "ad watch", "settle",
                     "ad available true", "tap PowerUpSelect", "settle",
                     "tap ShowRewardedVideoPowerupHammerButtonClicked", "ad watch", "settle"})}),
    [](const ::testing::TestParamInfo<Played>& p) { return std::string(p.param.name); });

// A fault put into a game at rest between two lines, and what the checks must say of it.
struct Fault {
  const char* name;
  std::vector<std::string> setup;     // runs clean, ends at rest
  std::function<void(Checked&)> put;  // the fault
  std::string line;                   // the line after which it must be seen
  std::string said;                   // part of the message
};

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class AFault : public ::testing::TestWithParam<Fault> {};

TEST_P(AFault, IsNamedAtTheNextLine) {
  const Fault& f = GetParam();
  Checked c;
  ASSERT_EQ(c.Lines(f.setup), "");
  f.put(c);
  const std::string fault = c.Line(f.line);
  EXPECT_NE(fault.find(f.said), std::string::npos) << "the checks said: \"" << fault << "\"";
}

const std::vector<std::string> kAtRest = Join(Saved(kMergeBoard, 1, 40), {"start", "settle"});
const std::vector<std::string> kAtTheChoice = Join(
    Saved(kMergeBoard, 1, 40), {"pref levelId 3", "pref levelRewardsDue 1", "start", "settle"});

INSTANTIATE_TEST_SUITE_P(
    PlayerChecks, AFault,
    ::testing::Values(
        Fault{"CoinsFromNowhere", kAtRest, [](Checked& c) { c.data().ByCoin(5, false); },
              "step 0.0167",
              "coins 200 to 205 and hammers 2 to 2: no listed price or reward gives them"},
        Fault{"AHammerFromNowhere", kAtRest, [](Checked& c) { c.data().AddHummerCount(1); },
              "step 0.0167",
              "coins 200 to 200 and hammers 2 to 3: no listed price or reward gives them"},
        Fault{"AHammerSoldForNothingWithTheSoundOff", Join({"pref soundParam 0"}, kAtRest),
              [](Checked& c) { c.data().SpendCoin(100); }, "step 0.0167",
              "coins 200 to 100 and hammers 2 to 2: no listed price or reward gives them (the "
              "sound off, purchases unheard"},
        Fault{"ARewardWithNoneDue", kAtRest, [](Checked& c) { c.data().ByCoin(10, false); },
              "step 0.0167",
              "a level's reward of 10 coins was paid (coins 200 to 210), but no reward due was "
              "collected"},
        Fault{"ARewardDueTakenWithoutItsCoins", kAtTheChoice,
              [](Checked& c) { c.data().PayLevelReward(0); }, "step 0.0167",
              "1 rewards due were collected, but no coins paid: the level reached 3 to 3, "
              "rewards due 1 to 0"},
        Fault{"PointsNoMergeScored", kAtRest,
              [](Checked& c) { c.data().SetCount(c.data().GetCount() + 8); }, "step 0.0167",
              "the score went from 40 to 48, but the line's merges scored 0"},
        Fault{"AScoreThatFalls", kAtRest,
              [](Checked& c) { c.data().SetCount(c.data().GetCount() - 8); }, "step 0.0167",
              "the score fell within a round, from 40 to 32"},
        Fault{"ABallPastTheLastValue", kAtRest,
              [](Checked& c) { c.game().board()->Ball(2, 0)->_ballValue = 30; }, "step 0.0167",
              "the ball at 2,0 holds the value 30"},
        Fault{"AStoreBehindTheGame", kAtRest, [](Checked& c) { c.prefs.SetInt("CoinCount", 150); },
              "step 0.0167",
              "the store differs from the game (stored against the game): coins 150 against 200"},
        Fault{"AReloadThatFindsAMix", kAtRest, [](Checked& c) { c.prefs.SetInt("HummerCount", 7); },
              "reload",
              "the reload found board 4;|1;|2;|3;|0;|, shooter 1, score 40, coins 200, hammers 7"},
        Fault{"AReloadThatFallsBackALevel", Join({"pref levelId 3"}, kAtRest),
              [](Checked& c) { c.prefs.SetInt("levelId", 2); }, "reload",
              "the reload fell back to the level 2 below the level 3 of line 8, the last with "
              "nothing held"}),
    [](const ::testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tp::testing
