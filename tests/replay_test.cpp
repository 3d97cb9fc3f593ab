// Replay codes: the format worked through by hand, codes written and read back, the strict
// reader's refusals, the dates and the daily deal, and the rules against the real board.
#include "board/Replay.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "board/BallController.h"
#include "board/Rules.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "progress/DataManagerController.h"
#include "tests/replay_rounds.h"

namespace tp::testing {
namespace {

using replay::Action;
using replay::Kind;
using replay::Round;

// --- The format, worked through by hand --------------------------------------------------

// An endless round from 0 points: 3 | 1 | 4 | (empty) | 2, with 1 at the shooter.
//   B  version 1          A  endless          A  starting score 0
//   BD column 0: 1 ball, 3      BB column 1: 1 ball, 1      BE column 2: 1 ball, 4
//   A  column 3: no ball        BC column 4: 1 ball, 2      B  the first ball: 1
//   H  7 = 1 * 5 + 2: a shot under column 1, then 2 is drawn (the 1s merge into a 2: 8 points)
//   Z  25 = 25 + 0 * 6 + 0: the hammer strikes column 0, row 0 (the 3)
//   P  15 = 3 * 5 + 0: a shot under column 3, then 0 is drawn (2 and 2 merge into a 3: 16)
constexpr const char* kWorked = "BAABDBBBEABCBHZP";

Round WorkedRound() {
  Round r;
  r.first = {{{3}, {1}, {4}, {}, {2}}};
  r.firstShooter = 1;
  r.actions = {Action::Shot(1, 2), Action::Strike(0, 0), Action::Shot(3, 0)};
  return r;
}

TEST(ReplayFormat, TheWorkedExampleIsWrittenAndReadCharacterByCharacter) {
  EXPECT_EQ(replay::Write(WorkedRound()), kWorked);
  const replay::ReadResult read = replay::Read(kWorked);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(*read.round, WorkedRound());
  EXPECT_EQ(read.end.columns, (rules::Columns{{{}, {2}, {4}, {3}, {}}}));
  EXPECT_EQ(read.end.shooter, 0);
  EXPECT_EQ(read.end.score, 8 + 16);
  EXPECT_EQ(read.end.shots, 2u);
  EXPECT_FALSE(read.end.lost);
  // The board plays it to the same end.
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  ASSERT_TRUE(runner.RunLine("start"));
  ASSERT_TRUE(runner.PlayReplay(kWorked)) << runner.Error();
  EXPECT_EQ(runner.game()->board()->Values(), read.end.columns);
  EXPECT_EQ(runner.game()->board()->CurrentBall()->_ballValue, 0);
  EXPECT_EQ(runner.game()->data()->GetCount(), 24);
  EXPECT_EQ(runner.game()->board()->ReplayCode(), kWorked);
}

TEST(ReplayFormat, HeaderFieldsAndEveryKindOfAction) {
  Round r = WorkedRound();
  // 1000 = 8 + 31 * 32: "o" (8, and another follows: 40) then "f" (31).
  r.startScore = 1000;
  r.actions.clear();
  EXPECT_EQ(replay::Write(r), "BAofBDBBBEABCB");
  r.startScore = rules::kScoreLimit;  // 2^31 - 1: six characters of 31 and more, then a 1
  EXPECT_EQ(replay::Write(r), "BA______BBDBBBEABCB");
  r.startScore = 0;
  // The last of each kind of action: a shot under column 4 drawing 4 (24 'Y'), a strike at
  // column 4 row 5 (54 '2'), a continue (55 '3').
  r.first = {{{5, 6, 5, 6, 5, 0},
              {5, 6, 5, 6, 5, 1},
              {5, 6, 5, 6, 5, 2},
              {5, 6, 5, 6, 5, 3},
              {5, 6, 5, 6, 5, 4}}};
  r.firstShooter = 4;
  r.actions = {Action::Shot(4, 4), Action::Strike(4, 5), Action::Continue()};
  const std::string code = replay::Write(r);
  EXPECT_EQ(code.substr(code.size() - 3), "Y23");
  // A daily round: kind "B", then the day in 3 characters, lowest 6 bits first.
  const Round daily = replay::DailyDeal(20812).Start();  // 2026-12-25 = 5 * 4096 + 5 * 64 + 12
  EXPECT_EQ(replay::Write(daily).substr(0, 5), "BBMFF");
}

// --- Codes written and read back --------------------------------------------------------

TEST(ReplayCodes, RandomRoundsReadBackToTheSameRoundAndEnd) {
  std::mt19937_64 rng(11);
  std::set<std::string> codes;
  int continues = 0, strikes = 0, dailies = 0;
  for (int k = 0; k < 400; ++k) {
    const bool daily = k % 4 == 3;
    const replay::Tape tape = daily ? RandomDailyRound(rng, 19000 + k, 150)
                                    : RandomEndlessRound(rng, 1 + static_cast<int>(rng() % 300));
    const Round& r = tape.round();
    for (const Action& a : r.actions) {
      continues += a.type == Action::Type::Continue;
      strikes += a.type == Action::Type::Strike;
    }
    dailies += daily;
    const std::string code = replay::Write(r);
    codes.insert(code);
    const replay::ReadResult read = replay::Read(code);
    ASSERT_TRUE(read) << code << ": " << read.error;
    EXPECT_EQ(*read.round, r) << code;
    EXPECT_EQ(read.end.columns, tape.standing().columns) << code;
    EXPECT_EQ(read.end.shooter, tape.standing().shooter) << code;
    EXPECT_EQ(read.end.score, tape.standing().score) << code;
    EXPECT_EQ(read.end.lost, tape.standing().lost) << code;
    EXPECT_EQ(replay::Write(*read.round), code);
    // Its first half read and taken on where it stands (a resumed round) goes on to the
    // same end as the round played whole: a daily round's draws included.
    Round half = r;
    half.actions.resize(r.actions.size() / 2);
    const replay::ReadResult halfRead = replay::Read(replay::Write(half));
    ASSERT_TRUE(halfRead) << halfRead.error;
    replay::Tape resumed = replay::Tape::Resume(*halfRead.round, halfRead.end);
    for (size_t i = half.actions.size(); i < r.actions.size(); ++i)
      ASSERT_EQ(resumed.Apply(r.actions[i]), "") << code << " at action " << i;
    EXPECT_EQ(resumed.Code(), code);
    EXPECT_EQ(resumed.standing().score, tape.standing().score);
    EXPECT_EQ(resumed.standing().shots, tape.standing().shots);
  }
  EXPECT_EQ(codes.size(), 400u) << "every round has a code of its own";
  EXPECT_GT(continues, 20) << "the rounds were lost and continued";
  EXPECT_GT(strikes, 100);
  EXPECT_EQ(dailies, 100);
}

TEST(ReplayCodes, TheLongestRoundIsReadAndOneActionMoreIsRefused) {
  std::mt19937_64 rng(5);
  replay::Tape tape = RandomEndlessRound(rng, static_cast<int>(replay::kMaxActions));
  ASSERT_EQ(tape.round().actions.size(), replay::kMaxActions);
  const std::string code = tape.Code();
  const replay::ReadResult read = replay::Read(code);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.round->actions.size(), replay::kMaxActions);
  // The tape itself takes no more, and the reader no longer code.
  const std::string before = tape.Code();
  EXPECT_EQ(tape.Apply(Action::Continue()), "more than 10000 actions");
  EXPECT_EQ(tape.Code(), before) << "a refused action changes nothing";
  const replay::ReadResult longer = replay::Read(code + "A");
  EXPECT_FALSE(longer);
  EXPECT_EQ(longer.error, "more than 10000 actions");
}

// --- The strict reader's refusals -------------------------------------------------------

// 2026-12-25's daily round as it starts (the board 0 1 2 0 2 with a 2 at the shooter).
std::string DailyStart() {
  return replay::Write(replay::DailyDeal(20812).Start());
}
// A shot of the daily round that can be made (a column that takes the ball), drawing `next`.
std::string DailyShot(int next) {
  return std::string(1, "ABCDEFGHIJKLMNOPQRSTUVWXY"[next]);  // column 0 then next: 0 * 5 + next
}
// The daily code with another ball at the shooter, or another ball in column 0 (9: no draw,
// and no merge with column 1's).
std::string OtherFirstBall(std::string code) {
  code[16] = "BCDEA"[code[16] - 'A'];
  return code;
}
std::string OtherFirstColumn(std::string code) {
  code[7] = 'J';
  return code;
}
// Every column full (5 6 5 6 5 and 6 5 6 5 6 in turn), its lowest balls 0 1 2 3 0: a 4 at the
// shooter has lost. Without the last column's balls, column 0 refuses the 4 but it has not.
constexpr const char* kLostHeader = "BAAGFGFGFAGGFGFGBGFGFGFCGGFGFGDGFGFGFAE";
constexpr const char* kRefusingHeader = "BAAGFGFGFAGGFGFGBGFGFGFCGGFGFGDAE";

TEST(ReplayReader, DamagedCodesAreRefusedWholeWithWhatIsWrong) {
  const int dailyNext = replay::DailyDeal(20812).Next(0);
  struct Case {
    const char* what;
    std::string code;
    std::string error;  // the reader's message, or a part of it
  } cases[] = {
      {"empty", "", "the code is empty"},
      {"wrong version", "CAABDBBBEABCB", "version 2 is not one this game reads"},
      {"version 0", "AAABDBBBEABCB", "version 0 is not one this game reads"},
      {"cut in the kind", "B", "the code is cut short in its kind"},
      {"cut in the date", "BBMF", "the code is cut short in its date"},
      {"cut in the score", "BA", "the code is cut short in its starting score"},
      {"cut in a score that goes on", "BAo", "the code is cut short in its starting score"},
      {"cut in the first board", "BAABDB", "the code is cut short in its first board"},
      {"cut before a column", "BAABD", "the code is cut short in its first board"},
      {"cut before the first ball", "BAABDBBBEABC", "the code is cut short in its first ball"},
      {"a character outside the alphabet", "BAA*DBBBEABCB",
       "'*' at 4 is outside the code's alphabet"},
      {"padding", "BAABDBBBEABCBH=", "'=' at 15 is outside the code's alphabet"},
      {"a space", "BAABDBBBEABCB H", "byte 0x20 at 14 is outside"},
      {"a byte outside ASCII", "BAABDBBBEABCB\xc3\xa9", "byte 0xc3 at 14 is outside"},
      {"a nul byte", std::string("BAABDBBBEABCB\0", 14), "byte 0x00 at 14 is outside"},
      {"an unused action character", "BAABDBBBEABCBH4", "action 2: '4' is no action"},
      {"the last unused action character", "BAABDBBBEABCB_", "action 1: '_' is no action"},
      {"a kind that is neither", "BCABDBBBEABCB", "kind C at 2 is neither endless nor daily"},
      {"a ball value out of range", "BAABeBBBEABCB", "ball value 30 at 5 is out of range"},
      {"a first ball out of range", "BAABDBBBEABC_", "ball value 63 at 13 is out of range"},
      {"a column of 7", "BAAHDDDDDDDBBBEABCB",
       "column 0 of the first board holds 7 balls, more than 6"},
      {"a first board that would merge", "BAACDDBBBEABCB",
       "the first board has balls that would merge"},
      {"a first board that would merge across", "BAABBBBBEABCB", "would merge"},
      {"a score of 8 characters", "BAgggggggABDBBBEABCB", "the starting score is too long"},
      {"a score past the largest int", "BA______CBDBBBEABCB", "the starting score is out of range"},
      {"a needless score digit", "BAgABDBBBEABCB", "the starting score has a needless digit"},
      {"a shot into a refusing column", std::string(kRefusingHeader) + "A",
       "action 1: column 0 is full and refuses ball 4"},
      {"a strike at an empty slot", "BAABDBBBEABCBr",
       "action 1: no ball to strike at column 3, row 0"},
      {"a strike below the column's balls", "BAABDBBBEABCBa",
       "no ball to strike at column 0, row 1"},
      {"an action after a loss", std::string(kLostHeader) + "Z",
       "action 1: the round was already lost"},
      {"a shot after a loss", std::string(kLostHeader) + "Y", "the round was already lost"},
      {"a continue while not lost", "BAABDBBBEABCBH3",
       "action 2: a continue while the round is not lost"},
      {"a hammer in a daily round", DailyStart() + "Z", "action 1: a daily round has no hammer"},
      {"a continue in a daily round", DailyStart() + "3",
       "action 1: a daily round has no continue"},
      {"a daily ball other than the day's", DailyStart() + DailyShot((dailyNext + 1) % 5),
       "action 1: ball " + std::to_string((dailyNext + 1) % 5) +
           " is not the one 2026-12-25's board draws"},
      {"a daily first ball not the day's", OtherFirstBall(DailyStart()),
       "the first board is not 2026-12-25's"},
      {"a daily first board not the day's", OtherFirstColumn(DailyStart()),
       "the first board is not 2026-12-25's"},
      {"a daily round from a score", "BBMFF" + std::string("B") + DailyStart().substr(6),
       "the first board is not 2026-12-25's"},
      {"more than 10,000 actions", "BAABDBBBEABCB" + std::string(10001, 'Z'),
       "more than 10000 actions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const replay::ReadResult read = replay::Read(c.code);
    EXPECT_FALSE(read.round.has_value()) << c.code;
    EXPECT_FALSE(static_cast<bool>(read));
    EXPECT_NE(read.error.find(c.error), std::string::npos) << c.code << " said: " << read.error;
  }
  // Each case is a good code but for its damage: the same codes without it are read.
  for (const std::string& good :
       {std::string("BAABDBBBEABCB"), std::string("BAABDBBBEABCBH"), std::string(kLostHeader),
        std::string(kLostHeader) + "3", DailyStart(), DailyStart() + DailyShot(dailyNext),
        std::string("BAofBDBBBEABCB"), std::string("BA______BBDBBBEABCB")}) {
    const replay::ReadResult read = replay::Read(good);
    EXPECT_TRUE(read) << good << ": " << read.error;
  }
}

TEST(ReplayReader, ALostRoundTakesAContinueAndPlaysOn) {
  const replay::ReadResult read = replay::Read(std::string(kLostHeader) + "3" + "E");
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.end.columns[0], (std::vector<int>{5, 6, 5, 6, 4}))
      << "the continue kept four balls a column; the 4 went under column 0";
  EXPECT_EQ(read.end.shooter, 4);
  EXPECT_FALSE(read.end.lost);
}

// --- Dates ------------------------------------------------------------------------------

TEST(ReplayDates, EveryDayThreeCharactersHoldReadsBackFromItsText) {
  std::string previous;
  for (int day = 0; day < 1 << 18; ++day) {
    const std::string text = replay::DateText(day);
    ASSERT_EQ(replay::DayFromDate(text), day) << text;
    ASSERT_LT(previous, text) << "dates run in order";
    previous = text;
  }
  EXPECT_EQ(replay::DateText(0), "1970-01-01");
  EXPECT_EQ(replay::DateText(20812), "2026-12-25");
  EXPECT_EQ(replay::DateText((1 << 18) - 1), "2687-09-22");
  // Outside the codes' days the text is still the calendar's.
  EXPECT_EQ(replay::DateText(-1), "1969-12-31");
  EXPECT_EQ(replay::DateText(-719528), "0000-01-01");
  EXPECT_EQ(replay::DateText(2932896), "9999-12-31");
  EXPECT_EQ(replay::DateText(2932897), "10000-01-01");
  EXPECT_EQ(replay::DayFromDate("2000-02-29"), 11016);
  EXPECT_EQ(replay::DayFromDate("2024-02-29"), 19782);
}

TEST(ReplayDates, TextsThatAreNotARealDateInRangeAreRefused) {
  for (const char* text :
       {"2026-02-30",  "2025-02-29", "2100-02-29",      "2026-04-31", "2026-1-05",  "2026-01-5",
        "26-01-05",    "2026-13-01", "2026-00-10",      "2026-01-00", "2026/01/05", "2026-01-05 ",
        " 2026-01-05", "+026-01-05", "2026-0a-05",      "1969-12-31", "0000-01-01", "2687-09-23",
        "9999-12-31",  "",           "2026-01-05T00:00"}) {
    EXPECT_EQ(replay::DayFromDate(text), std::nullopt) << text;
  }
}

TEST(ReplayDates, TheDayOfATimeIsTheUtcDay) {
  EXPECT_EQ(replay::DayOf(0), 0);
  EXPECT_EQ(replay::DayOf(86399.9), 0);
  EXPECT_EQ(replay::DayOf(86400), 1);
  EXPECT_EQ(replay::DayOf(-0.5), -1);
  EXPECT_EQ(replay::DateText(replay::DayOf(ScriptRunner::kClockStart)), "2026-06-01");
}

// --- The daily deal ---------------------------------------------------------------------

std::vector<int> DealOf(int day, size_t draws) {
  replay::DailyDeal deal(day);
  std::vector<int> all(deal.FirstRow().begin(), deal.FirstRow().end());
  all.push_back(deal.FirstShooter());
  for (size_t k = 0; k < draws; ++k) all.push_back(deal.Next(k));
  return all;
}

TEST(ReplayDailyDeal, TheSameDayDealsTheSameAndNeighbouringDaysDiffer) {
  std::set<std::vector<int>> rows;
  for (int day = 20000; day < 21000; ++day) {
    const std::vector<int> deal = DealOf(day, 40);
    EXPECT_EQ(DealOf(day, 40), deal) << replay::DateText(day);
    EXPECT_NE(DealOf(day + 1, 40), deal) << replay::DateText(day);
    for (int v : deal) ASSERT_TRUE(v >= 0 && v < rules::kDrawn) << replay::DateText(day);
    rows.insert(std::vector<int>(deal.begin(), deal.begin() + 6));
  }
  EXPECT_GT(rows.size(), 900u) << "the first boards of a thousand days are mostly their own";
  // Draws asked for out of order are the same draws.
  replay::DailyDeal late(20812);
  const int tenth = late.Next(9);
  EXPECT_EQ(late.Next(0), DealOf(20812, 1).back());
  EXPECT_EQ(tenth, DealOf(20812, 10).back());
}

TEST(ReplayDailyDeal, TheFirstRowNeverStartsWithAMerge) {
  for (int day = 0; day < 1 << 18; day += 7) {
    const Round start = replay::DailyDeal(day).Start();
    ASSERT_FALSE(rules::FindMerge(start.first)) << replay::DateText(day);
    ASSERT_TRUE(replay::Read(replay::Write(start))) << replay::DateText(day);
  }
}

// --- The rules against the real board ---------------------------------------------------

std::string BoardText(const rules::Columns& board) {
  std::string s;
  for (const std::vector<int>& column : board) {
    for (int v : column) s += std::to_string(v) + ";";
    s += "|";
  }
  return s;
}

rules::Columns SceneColumns(UserController& board) {
  rules::Columns c;
  for (int i = 0; i < rules::kColumns; ++i)
    for (int j = 0; j < static_cast<int>(board.balls[i].size()); ++j)
      c[static_cast<size_t>(i)].push_back(board.GetBallValue(i, j));
  return c;
}

TEST(ReplayRules, AShotResolvesByTheRulesAsTheBoardPlaysIt) {
  std::mt19937_64 rng(3);
  int merged = 0, chains = 0;
  for (int k = 0; k < 400; ++k) {
    rules::Columns board;
    int shooter = 0, column = 0;
    // A board at rest, not lost, and a column that takes the ball; low values make chains.
    do {
      for (std::vector<int>& c : board) {
        c.clear();
        const int height = static_cast<int>(rng() % 7);
        for (int j = 0; j < height; ++j) c.push_back(static_cast<int>(rng() % 5));
      }
      shooter = static_cast<int>(rng() % 5);
      column = static_cast<int>(rng() % 5);
    } while (rules::FindMerge(board) || rules::Lost(board, shooter) ||
             rules::ShotRefused(board, column, shooter));
    const int next = static_cast<int>(rng() % 5);
    rules::Columns want = board;
    want[static_cast<size_t>(column)].push_back(shooter);
    int merges = 0;
    for (rules::Columns probe = want; rules::FindMerge(probe); ++merges)
      rules::ApplyMerge(probe, *rules::FindMerge(probe));
    const int points = rules::Resolve(want);
    merged += merges > 0;
    chains += merges > 1;

    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner(prefs, 1, out);
    const std::string text = BoardText(board);
    for (const std::string& l :
         {"pref currentLevelData \"" + text + "\"",
          "pref currentBallValue " + std::to_string(shooter), std::string("pref bestCount 100000"),
          std::string("start"), "random " + std::to_string(next), "shoot " + std::to_string(column),
          std::string("settle")})
      ASSERT_TRUE(runner.RunLine(l)) << l << ": " << runner.Error();
    UserController& scene = *runner.game()->board();
    SCOPED_TRACE(text + " shooter " + std::to_string(shooter) + " into " + std::to_string(column));
    EXPECT_EQ(SceneColumns(scene), want);
    EXPECT_EQ(runner.game()->data()->GetCount(), points);
    ASSERT_NE(scene.CurrentBall(), nullptr);
    EXPECT_EQ(scene.CurrentBall()->_ballValue, next);
    // The board's own tape tells the same shot.
    const replay::ReadResult read = replay::Read(scene.ReplayCode());
    ASSERT_TRUE(read) << scene.ReplayCode() << ": " << read.error;
    EXPECT_EQ(read.round->actions, (std::vector<Action>{Action::Shot(column, next)}));
    EXPECT_EQ(read.end.columns, want);
    EXPECT_EQ(read.end.score, points);
  }
  EXPECT_GT(merged, 80) << "enough shots merged";
  EXPECT_GT(chains, 20) << "and enough set off chains";
}

// A stored round the code cannot tell goes on without a code, never with one that plays back
// to another board; one it can tell gets a code from the board as it stands.
TEST(ReplayRules, AStoredRoundGetsACodeOnlyWhenTheCodeTellsItTruly) {
  struct Case {
    const char* what;
    const char* board;
    int count;
    bool told;
  } cases[] = {
      {"a board at rest", "2;1;|0;3;|1;2;|4;|0;|", 7, true},
      {"a score below 0", "2;1;|0;3;|1;2;|4;|0;|", -5, false},
      {"the lowest score", "2;1;|0;3;|1;2;|4;|0;|", -2147483647 - 1, false},
      {"the largest score", "2;1;|0;3;|1;2;|4;|0;|", 2147483647, true},
      {"balls that would merge", "2;2;|0;3;|1;2;|4;|0;|", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner(prefs, 1, out);
    for (const std::string& l :
         {std::string("pref currentLevelData \"") + c.board + "\"",
          std::string("pref currentBallValue 2"), "pref count " + std::to_string(c.count),
          std::string("start"), std::string("shoot 2"), std::string("settle")})
      ASSERT_TRUE(runner.RunLine(l)) << l << ": " << runner.Error();
    UserController& board = *runner.game()->board();
    const std::string code = board.ReplayCode();
    EXPECT_EQ(!code.empty(), c.told) << code;
    if (code.empty()) continue;
    const replay::ReadResult read = replay::Read(code);
    ASSERT_TRUE(read) << code << ": " << read.error;
    EXPECT_EQ(read.round->startScore, c.count);
    EXPECT_EQ(read.end.columns, SceneColumns(board));
    EXPECT_EQ(read.end.score, runner.game()->data()->GetCount());
  }
}

// A daily round opened over an endless one: the day's board from no points, with a code that
// tells it; the endless round comes back with its own board, score and code, and the daily
// round is resumed as it stood.
TEST(ReplayRules, ADailyRoundAndTheEndlessRoundKeepTheirOwnBoardsScoresAndCodes) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, 1, out);
  for (const char* l : {"pref currentLevelData \"2;1;|0;3;|1;2;|4;|0;|\"",
                        "pref currentBallValue 2", "pref count 100", "start", "shoot 2", "settle"})
    ASSERT_TRUE(runner.RunLine(l)) << l << ": " << runner.Error();
  UserController& board = *runner.game()->board();
  DataManagerController& data = *runner.game()->data();
  ASSERT_EQ(data.GetCount(), 148);
  const std::string endless = board.ReplayCode();
  const rules::Columns endlessBoard = SceneColumns(board);
  auto tells = [&](const std::string& code) {
    const replay::ReadResult read = replay::Read(code);
    if (!read) return ::testing::AssertionFailure() << code << ": " << read.error;
    if (read.end.columns != SceneColumns(board) || read.end.score != data.GetCount() ||
        read.end.shooter != board.CurrentBall()->_ballValue)
      return ::testing::AssertionFailure() << code << " tells another board";
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(tells(endless));

  board.OpenRound(20812);
  ASSERT_TRUE(runner.RunLine("settle"));
  const replay::Round day = replay::DailyDeal(20812).Start();
  EXPECT_EQ(SceneColumns(board), day.first);
  EXPECT_EQ(board.CurrentBall()->_ballValue, day.firstShooter);
  EXPECT_EQ(data.GetCount(), 0) << "a daily round starts from no points";
  ASSERT_TRUE(runner.RunLine("shoot 0"));
  ASSERT_TRUE(runner.RunLine("settle"));
  const std::string daily = board.ReplayCode();
  ASSERT_TRUE(tells(daily));
  EXPECT_EQ(replay::Read(daily).round->kind, Kind::Daily);
  EXPECT_EQ(prefs.GetString("dailyReplay", ""), daily);
  EXPECT_EQ(prefs.GetString("replay", ""), endless) << "the endless round's code stays its own";
  const int dailyScore = data.GetCount();

  board.OpenRound(std::nullopt);
  ASSERT_TRUE(runner.RunLine("settle"));
  EXPECT_EQ(SceneColumns(board), endlessBoard);
  EXPECT_EQ(data.GetCount(), 148);
  EXPECT_EQ(board.ReplayCode(), endless);

  board.OpenRound(20812);
  ASSERT_TRUE(runner.RunLine("settle"));
  EXPECT_EQ(board.ReplayCode(), daily);
  EXPECT_EQ(data.GetCount(), dailyScore);
}

// A day no code can hold (before 1970, after 2687-09-22) is played without a code, never with
// one that tells another day; the first and the last day a code holds have theirs.
TEST(ReplayRules, ADailyRoundOfADayNoCodeHoldsHasNoCode) {
  for (const int day : {-1, -400, 0, (1 << 18) - 1, 1 << 18, 1 << 20}) {
    SCOPED_TRACE(day);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner(prefs, 1, out);
    ASSERT_TRUE(runner.RunLine("start"));
    UserController& board = *runner.game()->board();
    board.OpenRound(day);
    ASSERT_TRUE(runner.RunLine("settle"));
    ASSERT_TRUE(runner.RunLine("shoot 0"));
    ASSERT_TRUE(runner.RunLine("settle"));
    const std::string code = board.ReplayCode();
    const bool held = day >= 0 && day < 1 << 18;
    EXPECT_EQ(code.empty(), !held) << code;
    if (code.empty()) continue;
    const replay::ReadResult read = replay::Read(code);
    ASSERT_TRUE(read) << code << ": " << read.error;
    EXPECT_EQ(read.round->day, day);
    EXPECT_EQ(read.end.columns, SceneColumns(board));
  }
}

}  // namespace
}  // namespace tp::testing
