// The daily board: every player's same board and draws for a date, a round that pays and
// spends nothing and writes none of the endless round's records, the result panel's figures
// (the day's best, the streak across days, the attempts), the endless round kept apart, an
// earlier day's round finished when a new day opens, and a restart at every frame of a daily
// shot finding the game before or after it.
#include <sstream>
#include <string>
#include <vector>

#include "board/Replay.h"
#include "effects/WinAnimationManager.h"
#include "game_fixture.h"
#include "menus/DailyResultController.h"
#include "platform/clipboard.h"
#include "platform/ui.h"
#include "progress/DailyRecords.h"

namespace tp::testing {
namespace {

// The result is dereferenced unchecked, so pass only real dates written as YYYY-MM-DD.
int Day(const char* date) {
  return *replay::DayFromDate(date);
}

// A missing object, or one without a Text, gives a marker instead of a null dereference, so a
// failed comparison says what went wrong.
std::string ShownText(ScriptRunner& r, const char* name) {
  const GameObject* o = r.game()->scene().Find(name);
  const auto* t = o ? o->GetComponent<tp::Text>() : nullptr;
  return t ? t->text : "(not shown)";
}

bool Shown(ScriptRunner& r, const char* name) {
  return r.game()->scene().Find(name) != nullptr;
}

// The fixture's store outlives the runners made by Open, so whatever one run of the app hands to
// the next passes through prefs. Tests drop the earlier runner before opening the next, as a real
// restart would.
class Daily : public GameTest {
 protected:
  // A new run of the app on the same store (a new runner: its own clock and lines).
  std::unique_ptr<ScriptRunner> Open(const std::string& date, uint64_t seed = 5) {
    auto r = std::make_unique<ScriptRunner>(prefs, seed, sink);
    // An EXPECT, because the ASSERT macros return from the function without a value and this one
    // has to return the runner.
    EXPECT_TRUE(RunAll(*r, {"daily " + date, "start", "settle"}));
    return r;
  }
  // The records as the store holds them.
  daily::Records Records() const {
    // Reads straight from the store, not from a running game, so a test sees what a restart would.
    // An absent day becomes -1, which stands for no day.
    auto get = [&](std::string_view k, int fallback) {
      return prefs.HasKey(k) ? prefs.GetInt(k, fallback) : fallback;
    };
    using namespace prefkeys;
    // The values are positional: best, streak and attempt, each followed by its day, then the
    // finished flag. From also drops combinations that make no sense, so a bad stored pair shows
    // up here as none.
    return daily::Records::From({get(kDailyBest, 0), get(kDailyBestDay, -1), get(kDailyStreak, 0),
                                 get(kDailyStreakDay, -1), get(kDailyAttempt, 0),
                                 get(kDailyAttemptDay, -1), get(kDailyFinished, 0)});
  }
  // Takes the output of the runners made by Open. A test that compares printed lines uses a stream
  // of its own.
  std::ostringstream sink;
};

// --- Every player's board ----------------------------------------------------------------

TEST_F(Daily, TheSamePressesOnTheSameDatePrintTheSameStateLinesWhateverTheSeed) {
  // The seed feeds the game's random source: a daily board that drew from it would differ.
  std::vector<std::string> script;
  {
    // A first run on a throwaway store finds presses that reach the end of the round. They become
    // a fixed script, so both later runs get the same input rather than presses chosen as they go.
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner a(store, 1, ignored);
    ASSERT_TRUE(RunAll(a, {"daily 2026-06-01", "start"}));
    script = {"daily 2026-06-01", "start", "state"};
    for (const std::string& l : PlayToEnd(a, 7)) {
      script.push_back(l);
      // Printing the state after each settle compares the boards shot by shot, not just at the
      // end.
      if (l == "settle") script.push_back("state");
    }
    // Goes on past the result panel, so a second attempt and a reload must be independent of the
    // seed as well.
    script.insert(script.end(), {"tap DailyPlayAgain", "settle", "state", "shoot 2", "settle",
                                 "state", "reload", "settle", "state"});
  }
  std::string lines[2];
  const uint64_t seeds[2] = {1, 987654321};
  for (int k = 0; k < 2; ++k) {
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, seeds[k], out);
    for (const std::string& l : script) ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
    lines[k] = out.str();
  }
  // Two empty outputs would also be equal; this makes sure there was something to compare.
  EXPECT_GT(std::count(lines[0].begin(), lines[0].end(), '\n'), 20);
  EXPECT_NE(lines[0].find("\"dailyPanel\":true"), std::string::npos) << "the round ended";
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(Daily, EachDateHasItsOwnBoardAndDrawsAndTheBoardPlaysTheDaysDeal) {
  struct Dealt {
    Columns first;
    std::vector<int> shooters;  // the first ball and the balls drawn after the first shots
  };
  const char* dates[] = {"2026-06-01", "2026-06-02", "2026-12-25", "2027-06-01"};
  std::vector<Dealt> dealt;
  for (const char* date : dates) {
    // A fresh store for each date, so no round or record of the date before can shape this one.
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner r(store, 1, ignored);
    ASSERT_TRUE(RunAll(r, {std::string("daily ") + date, "start"}));
    UserController& board = *r.game()->board();
    Dealt d;
    for (int c = 0; c < 5; ++c) d.first.push_back({board.GetBallValue(c, 0)});
    // The deal is computed here apart from the game and serves as the reference for the board's
    // first row and for each ball drawn.
    replay::DailyDeal deal(Day(date));
    for (int c = 0; c < 5; ++c) EXPECT_EQ(d.first[c][0], deal.FirstRow()[c]) << date;
    EXPECT_EQ(board.CurrentBall()->_ballValue, deal.FirstShooter()) << date;
    d.shooters.push_back(board.CurrentBall()->_ballValue);
    for (size_t k = 0; k < 6; ++k) {
      // The columns go 0, 1, 2, 3, 4, 0. Next(k) is the ball that comes up after shot k, so
      // Next(0) follows the first shot, and shooters ends with 7 values: the first ball and six
      // draws.
      ASSERT_TRUE(RunAll(r, {"shoot " + std::to_string(k % 5), "settle"}));
      d.shooters.push_back(board.CurrentBall()->_ballValue);
      EXPECT_EQ(d.shooters.back(), deal.Next(k)) << date << " shot " << k;
    }
    dealt.push_back(d);
  }
  // Compares the 6 pairs of the 4 dates. Two dates may share a first row or a run of shooters, but
  // not both.
  for (size_t a = 0; a < dealt.size(); ++a)
    for (size_t b = a + 1; b < dealt.size(); ++b)
      EXPECT_FALSE(dealt[a].first == dealt[b].first && dealt[a].shooters == dealt[b].shooters)
          << dates[a] << " and " << dates[b] << " deal the same";
}

// --- Nothing paid, nothing spent, no endless record ----------------------------------------

TEST_F(Daily, ARoundPaysAndSpendsNothingAndWritesNoneOfTheEndlessRecords) {
  // A returning player with coins, hammers, a level, records and a level's reward still due.
  Run({"pref CoinCount 900", "pref HummerCount 4", "pref levelId 3", "pref levelRewardsDue 1",
       "pref levelProgress 1234", "pref count 1234", "pref bestCount 5000", "pref bestValue 4",
       "pref currentLevelData \"1;|2;|3;|4;|0;|\"", "pref currentBallValue 1",
       "daily 2026-06-01", "start", "settle"});
  // Gathers the stored keys outside the daily ones; rfind with position 0 is a test for the
  // prefix. The key bestCount is left out of the comparison and checked by its value at the end.
  const auto endlessKeys = [&] {
    std::vector<std::pair<std::string, PrefValue>> keys;
    for (const auto& kv : prefs.All())
      if (kv.first.rfind("daily", 0) != 0 && kv.first != "bestCount") keys.push_back(kv);
    return keys;
  };
  // Taken once the daily round is open, so the values set up above and anything opening the game
  // wrote are already in it. A later difference comes from playing the round.
  const auto before = endlessKeys();
  EXPECT_EQ(runner.game()->scene().Find("WinAnimationManager")->GetComponent<WinAnimationManager>()
                ->Phase(),
            "")
      << "a due celebration waits while the daily round plays";
  for (const char* hidden : {"HummerButton", "RestartButton", "CoinCount", "CoinIcon",
                             "LevelProgressBar", "LevelBarTrack", "CurrentLevel", "NextLevel"})
    EXPECT_FALSE(Shown(runner, hidden)) << hidden;
  EXPECT_TRUE(Shown(runner, "ResultCount"));
  EXPECT_EQ(ShownText(runner, "DailyTagDate"), "2026-06-01");
  // RunLine fails when the button to tap is not there. The direct calls further down go past the
  // missing buttons and check that the methods themselves refuse.
  EXPECT_FALSE(runner.RunLine("tap PowerUpSelect"));
  EXPECT_FALSE(runner.RunLine("tap RestartGame"));
  Board().PowerUpSelect();  // even called, the hammer stays down
  EXPECT_FALSE(Board().isActivePowerUp);
  PlayToEnd(runner, 3);
  ASSERT_TRUE(Board().DailyPanelShown());
  EXPECT_FALSE(Board().LossPanelShown()) << "no loss panel, so no continue";
  EXPECT_FALSE(runner.RunLine("tap ByContinue"));
  Board().ByContinue();
  Board().AdContinue();
  EXPECT_TRUE(Board().DailyPanelShown()) << "no continue of any kind";
  // The round must have scored, or the unchanged figures below would prove little.
  EXPECT_GT(Data().GetCount(), 0);
  EXPECT_EQ(Data().GetCoinCount(), 900);
  EXPECT_EQ(Data().GetHummerCount(), 4);
  EXPECT_EQ(Data().LevelReached(), 3);
  EXPECT_EQ(Data().LevelRewardsDue(), 1);
  EXPECT_EQ(Data().GetBestCount(), 5000);
  EXPECT_EQ(Data().GetBestValue(), 4);
  Run({"tap DailyPlayAgain", "settle"});
  EXPECT_EQ(Data().GetCount(), 0);
  EXPECT_EQ(endlessKeys(), before) << "the endless round's keys and records are untouched";
  // The fallback of -1 tells a deleted key apart from one that still holds 5000.
  EXPECT_EQ(prefs.GetInt("bestCount", -1), 5000);
}

// --- The result panel's figures -----------------------------------------------------------

TEST_F(Daily, TheResultPanelShowsTheDaysBestTheStreakAcrossDaysAndTheAttempts) {
  // dateText is the panel's whole line: the bare date for a first attempt, and the date with ",
  // attempt N" from the second on.
  struct Want {
    int best, streak, attempt;
    const char* dateText;
  };
  // Checks the same figures in the panel's texts and in the state line, so the two cannot drift
  // apart. An ASSERT in here leaves just the lambda, and the test goes on.
  auto panel = [&](ScriptRunner& r, int score, const Want& w, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(r.game()->board()->DailyPanelShown());
    EXPECT_EQ(ShownText(r, "DailyScore"), DataManagerController::IntFormat(score));
    EXPECT_EQ(ShownText(r, "DailyBest"), DataManagerController::IntFormat(w.best));
    EXPECT_EQ(ShownText(r, "DailyStreak"), std::to_string(w.streak));
    EXPECT_EQ(ShownText(r, "DailyDate"), w.dateText);
    const std::string state = r.StateJson();
    // The date is the first 10 characters, so "2026-06-01, attempt 2" gives 2026-06-01.
    const std::string date = std::string(w.dateText).substr(0, 10);
    EXPECT_NE(state.find("\"daily\":{\"date\":\"" + date + "\",\"best\":" + std::to_string(w.best) +
                         ",\"streak\":" + std::to_string(w.streak) +
                         ",\"attempt\":" + std::to_string(w.attempt) + "}"),
              std::string::npos)
        << state.substr(state.find("\"daily\""), 80);
  };
  // Day 1: two attempts at the same board; the best is the higher score.
  auto day1 = Open("2026-06-01");
  // Copied before any shot, to compare with the board that Play Again deals.
  const Columns first = [&] {
    Columns c(5);
    for (int i = 0; i < 5; ++i) c[i] = {day1->game()->board()->GetBallValue(i, 0)};
    return c;
  }();
  PlayToEnd(*day1, 11);
  const int s1 = day1->game()->data()->GetCount();
  panel(*day1, s1, {s1, 1, 1, "2026-06-01"}, "day 1, attempt 1");
  ASSERT_TRUE(RunAll(*day1, {"tap DailyPlayAgain", "settle"}));
  EXPECT_FALSE(day1->game()->board()->DailyPanelShown());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(day1->game()->board()->balls[i].size(), 1u);
    EXPECT_EQ(day1->game()->board()->GetBallValue(i, 0), first[i][0]) << "the same first row";
  }
  EXPECT_EQ(day1->game()->board()->CurrentBall()->_ballValue, replay::DailyDeal(Day("2026-06-01")).FirstShooter());
  // The same presses again: the same draws give the same score.
  PlayToEnd(*day1, 11);
  panel(*day1, s1, {s1, 1, 2, "2026-06-01, attempt 2"}, "day 1, attempt 2, the same presses");
  ASSERT_TRUE(RunAll(*day1, {"tap DailyPlayAgain", "settle"}));
  // Another generator seed gives other presses and so, on the same deal, another score. The next
  // assert stops the test if the scores happen to match, since the best could then not be told
  // from the latest score.
  PlayToEnd(*day1, 12345);
  const int s3 = day1->game()->data()->GetCount();
  ASSERT_NE(s3, s1) << "other presses, another score (pick another generator seed)";
  // The panel shows the latest score beside the best of the three attempts, and the streak stays
  // at 1 because the day has already counted.
  panel(*day1, s3, {std::max(s1, s3), 1, 3, "2026-06-01, attempt 3"}, "day 1, attempt 3");

  // A finished round opened again shows its result, as it stood: no new attempt.
  day1.reset();
  auto again = Open("2026-06-01");
  panel(*again, s3, {std::max(s1, s3), 1, 3, "2026-06-01, attempt 3"}, "day 1 reopened");
  again.reset();

  // Day 2, the next day: the streak carries on; the day's best starts again.
  auto day2 = Open("2026-06-02");
  EXPECT_FALSE(day2->game()->board()->DailyPanelShown());
  // Before day 2 is finished, day 1's streak still stands at 1 while best is back to 0. Finishing
  // day 2 then makes the streak 2.
  EXPECT_NE(day2->StateJson().find("\"daily\":{\"date\":\"2026-06-02\",\"best\":0,\"streak\":1,\"attempt\":1}"),
            std::string::npos);
  PlayToEnd(*day2, 5);
  const int s4 = day2->game()->data()->GetCount();
  panel(*day2, s4, {s4, 2, 1, "2026-06-02"}, "day 2");
  day2.reset();

  // Day 4, with day 3 missed: the streak shows 0 until the day's round ends, then 1.
  auto day4 = Open("2026-06-04");
  EXPECT_NE(day4->StateJson().find("\"daily\":{\"date\":\"2026-06-04\",\"best\":0,\"streak\":0,\"attempt\":1}"),
            std::string::npos);
  PlayToEnd(*day4, 6);
  // The last finished day is 2 June, so 4 June does not follow on from it and the streak restarts
  // at 1 instead of reaching 3.
  panel(*day4, day4->game()->data()->GetCount(), {day4->game()->data()->GetCount(), 1, 1, "2026-06-04"},
        "day 4 after a missed day");
}

// Drives the records alone, without a game, using small day numbers. A streak is still shown on
// the day after its last finish: finished on 100, it reads 1 on 101 and 0 on 102.
TEST(DailyRecords, StreakBestAndAttemptsFollowTheDays) {
  // Each case: the days finished (with scores) and attempts, then what a day shows.
  struct Step {
    char what;  // 'a' a new attempt, 'f' a finish with score
    int day;
    int score;
  };
  // The steps run in order, then today is the day asked about. In "a day counts once" the scores
  // 50, 20 and 70 on day 100 give best 70, streak 1 and attempt 3.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int today, best, streak, attempt;
  } cases[] = {
      {"nothing yet", {}, 100, 0, 0, 0},
      {"one day", {{'a', 100, 0}, {'f', 100, 40}}, 100, 40, 1, 1},
      {"seen the next day", {{'a', 100, 0}, {'f', 100, 40}}, 101, 0, 1, 0},
      {"a day missed", {{'a', 100, 0}, {'f', 100, 40}}, 102, 0, 0, 0},
      {"three in a row",
       {{'a', 100, 0}, {'f', 100, 1}, {'a', 101, 0}, {'f', 101, 2}, {'a', 102, 0}, {'f', 102, 3}},
       102, 3, 3, 1},
      {"a day counts once",
       {{'a', 100, 0}, {'f', 100, 50}, {'a', 100, 0}, {'f', 100, 20}, {'a', 100, 0}, {'f', 100, 70}},
       100, 70, 1, 3},
      {"a gap starts again",
       {{'a', 100, 0}, {'f', 100, 1}, {'a', 101, 0}, {'f', 101, 1}, {'a', 103, 0}, {'f', 103, 9}},
       103, 9, 1, 1},
      {"an unfinished attempt", {{'a', 100, 0}, {'f', 100, 5}, {'a', 101, 0}}, 101, 0, 1, 1},
      {"an earlier day changes nothing", {{'a', 105, 0}, {'f', 105, 5}, {'f', 100, 99}}, 105, 5, 1, 1},
  };
  for (const Case& c : cases) {
    daily::Records r;
    for (const Step& s : c.steps) {
      if (s.what == 'a')
        r.NewAttempt(s.day);
      else
        r.Finish(s.day, s.score);
    }
    EXPECT_EQ(r.BestOn(c.today), c.best) << c.name;
    EXPECT_EQ(r.StreakOn(c.today), c.streak) << c.name;
    EXPECT_EQ(r.AttemptOn(c.today), c.attempt) << c.name;
    // What Stored writes must pass the checks in From unchanged, or a restart would lose records
    // the game itself made.
    EXPECT_EQ(daily::Records::From(r.Stored()), r) << c.name << ": stored and read back";
  }
}

// Each figure is judged together with its day, and a pair that cannot be true is read as none. A
// streak of 5 ending on day 3 would have to begin on day -1, so it is dropped.
TEST(DailyRecords, StoredValuesTheGameWouldNeverWriteCountAsNone) {
  struct Case {
    const char* name;
    // In the order of the records: best, its day, streak, its day, attempt, its day, finished. In
    // the case with flag 7 the attempt is kept and just the flag falls back to false.
    SavedDaily stored;
    daily::Records want;
  } cases[] = {
      {"a best without a day", {50, -1, 0, -1, 0, -1, 0}, {}},
      {"a negative best", {-5, 100, 0, -1, 0, -1, 0}, {}},
      {"a day past the codes' last", {50, daily::kLastDay + 1, 0, -1, 0, -1, 0}, {}},
      {"a streak longer than the days before it", {0, -1, 5, 3, 0, -1, 0}, {}},
      {"a streak of 0", {0, -1, 0, 100, 0, -1, 0}, {}},
      {"a finish without an attempt", {0, -1, 0, -1, 0, 100, 1}, {}},
      {"a finished flag of 7", {0, -1, 0, -1, 2, 100, 7}, {0, -1, 0, -1, 2, 100, false}},
      {"whole", {80, 100, 4, 100, 2, 100, 1}, {80, 100, 4, 100, 2, 100, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(daily::Records::From(c.stored), c.want) << c.name;
}

// --- The endless round kept apart -----------------------------------------------------------

TEST_F(Daily, TheEndlessRoundStaysAsItStoodThroughADailyRoundAndBack) {
  Run({"pref currentLevelData \"2;1;|0;3;|1;2;|4;|0;|\"", "pref currentBallValue 2", "menu",
       "start", "tap StartButtonClick", "shoot 2", "settle", "shoot 0", "settle"});
  const Columns endless = Cols();
  const int score = Data().GetCount(), progress = Data().LevelProgress();
  const int shooter = Board().CurrentBall()->_ballValue;
  // The endless score must not be 0, or coming back to it would look the same as the daily round's
  // fresh start.
  ASSERT_GT(score, 0);
  std::vector<std::pair<std::string, PrefValue>> stored;
  // The stored keys are compared as well as the live game, since a stray write would not show
  // until a later restart.
  for (const auto& kv : prefs.All())
    if (kv.first.rfind("daily", 0) != 0) stored.push_back(kv);

  // Home, then Daily: the runner's clock says 2026-06-01.
  Run({"tap HomeButtonClick", "tap DailyButtonClick", "settle"});
  // Asserted first, because the checks below would mean nothing if the endless board were still
  // open.
  ASSERT_EQ(Board().DailyDay(), Day("2026-06-01"));
  EXPECT_EQ(Data().GetCount(), 0) << "the daily round starts from 0";
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(Board().GetBallValue(i, 0), replay::DailyDeal(Day("2026-06-01")).FirstRow()[i]);
  Run({"shoot 1", "settle", "shoot 3", "settle"});
  const Columns dailyCols = Cols();
  std::vector<std::pair<std::string, PrefValue>> storedNow;
  for (const auto& kv : prefs.All())
    if (kv.first.rfind("daily", 0) != 0) storedNow.push_back(kv);
  EXPECT_EQ(storedNow, stored) << "the daily round writes none of the endless round's keys";

  // Home, then Play: the endless round as it stood, score, bar and all.
  Run({"tap HomeButtonClick", "tap StartButtonClick", "settle"});
  // An empty DailyDay is how the board tells that the endless round is the one in play.
  EXPECT_FALSE(Board().DailyDay().has_value());
  EXPECT_EQ(Cols(), endless);
  EXPECT_EQ(Board().CurrentBall()->_ballValue, shooter);
  EXPECT_EQ(Data().GetCount(), score);
  EXPECT_EQ(Data().LevelProgress(), progress);
  EXPECT_TRUE(Shown(runner, "CoinCount"));
  EXPECT_TRUE(Shown(runner, "LevelProgressBar"));
  EXPECT_TRUE(Shown(runner, "HummerButton"));
  EXPECT_NE(runner.StateJson().find("\"daily\":null"), std::string::npos);

  // And Daily again resumes the daily round where it was.
  Run({"tap HomeButtonClick", "tap DailyButtonClick", "settle"});
  // Both switches are now covered: each round has been left and resumed without taking anything
  // from the other.
  EXPECT_EQ(Cols(), dailyCols);
  EXPECT_NE(runner.StateJson().find("\"attempt\":1}"), std::string::npos);
}

TEST_F(Daily, ASwitchAskedForDuringAShotWaitsForItsEnd) {
  Run({"daily 2026-06-01", "start", "settle", "shoot 2"});
  // The ball must still be in flight when the switch is asked for; otherwise the test would pass
  // without any waiting.
  ASSERT_TRUE(Board().isActiveBall);
  Board().OpenEndless();
  EXPECT_TRUE(Board().DailyDay().has_value()) << "the shot plays out first";
  // Settling lets the shot end, and the switch that was held back then takes place.
  Run({"settle"});
  EXPECT_FALSE(Board().DailyDay().has_value());
  // The daily round was stored after its shot: opening it again finds the shot in it.
  Board().OpenTodaysDaily();
  Run({"settle"});
  // Exactly one recorded action: the shot was neither lost in the switch nor recorded twice.
  EXPECT_EQ(Board().Tape()->round().actions.size(), 1u);
}

// --- An earlier day's round --------------------------------------------------------------

TEST_F(Daily, AnEarlierDaysUnfinishedRoundIsFinishedAsItStandsWhenANewDayOpens) {
  auto day1 = Open("2026-06-01");
  ASSERT_TRUE(RunAll(*day1, {"shoot 0", "settle", "shoot 1", "settle", "shoot 2", "settle"}));
  const int score = day1->game()->data()->GetCount();
  // Read from the store while day 1 is still open, to show that the finish comes from opening the
  // next day and not from the shots.
  EXPECT_FALSE(Records().finished);
  day1.reset();

  auto day2 = Open("2026-06-02");
  // Opening day 2 did two things in order: it closed day 1 with its score and streak, then began
  // attempt 1 of the new day. The finished flag belongs to the newer attempt, hence false.
  const daily::Records r = Records();
  EXPECT_EQ(r.BestOn(Day("2026-06-01")), score) << "its score counts for its day";
  EXPECT_EQ(r.streakDay, Day("2026-06-01"));
  EXPECT_EQ(r.AttemptOn(Day("2026-06-02")), 1);
  EXPECT_FALSE(r.finished) << "the new day's round has just begun";
  EXPECT_FALSE(day2->game()->board()->DailyPanelShown());
  EXPECT_EQ(day2->game()->data()->GetCount(), 0);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(day2->game()->board()->GetBallValue(i, 0),
              replay::DailyDeal(Day("2026-06-02")).FirstRow()[i]);
  EXPECT_NE(day2->StateJson().find("\"daily\":{\"date\":\"2026-06-02\",\"best\":0,\"streak\":1,"),
            std::string::npos);
  // The earlier round is done: opening its day again starts a new attempt there.
  day2.reset();
  auto back = Open("2026-06-01");
  // An empty tape means a fresh round; resuming the old one would bring back its three shots.
  EXPECT_EQ(back->game()->board()->Tape()->round().actions.size(), 0u);
}

TEST_F(Daily, HomeFromTheResultPanelAndDailyAgainShowTheResultAgain) {
  Run({"daily 2026-06-01", "start", "settle"});  // the runner's clock is on 2026-06-01 too
  PlayToEnd(runner, 4);
  // Kept as text before leaving, to compare with what the panel shows when it is opened again.
  const std::string score = ShownText(runner, "DailyScore");
  Run({"tap DailyHome", "settle"});
  EXPECT_FALSE(Board().DailyPanelShown());
  EXPECT_TRUE(Shown(runner, "MainMenu"));
  Run({"tap DailyButtonClick", "settle"});
  EXPECT_TRUE(Board().DailyPanelShown()) << "the finished round's result, not a dead board";
  EXPECT_EQ(ShownText(runner, "DailyScore"), score);
  EXPECT_NE(runner.StateJson().find("\"attempt\":1}"), std::string::npos) << "no new attempt";
}

// --- The replay link ----------------------------------------------------------------------

TEST_F(Daily, CopyReplayLinkCopiesTheFinishedRoundsCode) {
  Run({"daily 2026-06-01", "start", "settle"});
  RecordingClipboard clipboard;
  // The scene is given a plain pointer to this local clipboard, so it must be set before the tap
  // and stay alive while the scene may use it.
  runner.game()->scene().services.clipboard = &clipboard;
  runner.game()->scene().services.linkBase = "https://example.test/play";
  PlayToEnd(runner, 9);
  // The link is the base, then "?replay=", then this code, so taking the code from the board first
  // lets the copied text be compared whole.
  const std::string code = Board().ReplayCode();
  Run({"tap DailyCopyReplayLink"});
  EXPECT_EQ(clipboard.Text(), "https://example.test/play?replay=" + code);
  // The line takes the button's place, as on the loss panel.
  const GameObject* notice = runner.game()->scene().Find("DailyCopyReplayLinkNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->GetComponent<Text>()->text, "Replay link copied");
  // Reading the code back shows that the link carries the kind of round, its day and the end it
  // comes to, including the final score, and not merely some text.
  const replay::ReadResult read = replay::Read(code);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.round->kind, replay::Kind::Daily);
  EXPECT_EQ(read.round->day, Day("2026-06-01"));
  EXPECT_EQ(read.end.score, Data().GetCount());
  EXPECT_TRUE(read.end.lost);
}

// --- A restart at every frame of a daily shot ---------------------------------------------

struct DailyFigures {
  std::string board;
  int score = 0;
  daily::Records records;
  bool panel = false;
  bool operator==(const DailyFigures&) const = default;
};

std::string Describe(const DailyFigures& f) {
  const daily::Records& r = f.records;
  return f.board + " score " + std::to_string(f.score) + " best " + std::to_string(r.best) +
         " streak " + std::to_string(r.streak) + " attempt " + std::to_string(r.attempt) +
         (r.finished ? " finished" : "") + (f.panel ? " panel" : "");
}

// The restart runs on a copy, since opening the game may write to its store and that must not
// disturb the round being watched.
DailyFigures Reopen(const MemoryPreferenceStore& at) {
  MemoryPreferenceStore copy = at;  // the store as a restart at this frame finds it
  std::ostringstream out;
  ScriptRunner r(copy, 7, out);
  EXPECT_TRUE(RunAll(r, {"daily 2026-06-01", "start"}));
  const UserController& b = *r.game()->board();
  return {b.BoardText(), r.game()->data()->GetCount(), b.DailyRecords(), b.DailyPanelShown()};
}

TEST_F(Daily, ARestartAtEveryFrameOfADailyShotFindsTheGameBeforeOrAfterIt) {
  // The round's shots, played once to learn them; then again, restarting at every frame of
  // an ordinary shot and of the one that ends the round.
  std::vector<std::string> shots;
  {
    MemoryPreferenceStore store;
    std::ostringstream ignored;
    ScriptRunner a(store, 1, ignored);
    ASSERT_TRUE(RunAll(a, {"daily 2026-06-01", "start"}));
    // Keeps the shots without the settles between them, because the second pass settles some shots
    // and steps through others frame by frame. The daily deal makes the same shots lead to the
    // same end.
    for (const std::string& l : PlayToEnd(a, 21))
      if (l != "settle") shots.push_back(l);
  }
  ASSERT_GT(shots.size(), 4u);
  Run({"daily 2026-06-01", "start", "settle"});
  for (size_t k = 0; k < shots.size(); ++k) {
    // Watches the third shot and the last. The assert above guarantees at least 5 shots, so these
    // are two different ones.
    const bool watched = k == 2 || k + 1 == shots.size();
    if (!watched) {
      Run({shots[k], "settle"});
      continue;
    }
    SCOPED_TRACE(shots[k] + (k + 1 == shots.size() ? " (the last)" : ""));
    // Taken from the store with the board at rest, so it is the state that a restart during the
    // shot may fall back to.
    const DailyFigures before = Reopen(prefs);
    ASSERT_FALSE(before.panel);
    // Fires without settling, which leaves the ball in flight for the frames below.
    Run({shots[k]});
    std::vector<DailyFigures> reopened;
    // Frame 0 is the moment after the shot, before any time passes. That makes 151 restarts over
    // 150 steps of 0.0167 s, about 2.5 s of play.
    for (int frame = 0; frame <= 150; ++frame) {
      if (frame > 0) Run({"step 0.0167"});
      reopened.push_back(Reopen(prefs));
    }
    Run({"settle"});
    const DailyFigures after = Reopen(prefs);
    // If the two were equal, the loop below could not tell a stored shot from a lost one.
    ASSERT_NE(after, before) << "the shot changed the game";
    if (k + 1 == shots.size()) {
      EXPECT_TRUE(after.panel);
      EXPECT_TRUE(after.records.finished);
      EXPECT_EQ(after.records.streak, 1);
      EXPECT_EQ(after.records.best, after.score);
    }
    // The reopened games must read as a run of before followed by a run of after. Once after has
    // been seen, going back to before is a failure, as is any mixture, such as a new score with
    // the old board.
    bool landed = false;
    for (size_t f = 0; f < reopened.size(); ++f) {
      const DailyFigures& got = reopened[f];
      if (got == after) {
        landed = true;
      } else if (landed || got != before) {
        ADD_FAILURE() << "restarted " << f << " frames after the shot: " << Describe(got)
                      << "\n  before: " << Describe(before) << "\n  after: " << Describe(after);
        // Stops at the first wrong frame; the ones after it would mostly repeat the same fault.
        break;
      }
    }
    // Without this, a shot stored just by the final settle would pass, since each restart in the
    // loop would match before.
    EXPECT_TRUE(landed) << "the shot's end reached the store within 150 frames";
  }
}

}  // namespace
}  // namespace tp::testing
