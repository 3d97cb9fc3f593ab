// Watching a replay: `watch CODE` then `start` plays the code's round move by move on a game of
// its own, with play and pause, one step and double speed, ends where `--replay` ends, never
// touches the player's store, opens the main menu on a damaged code, and "Play this board"
// hands over to the player's own game.
#include "scene/Watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "board/Replay.h"
#include "board/Rules.h"
#include "board/UserController.h"
#include "platform/config.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "tests/game_fixture.h"

namespace tp {
namespace {

using testing::RunAll;

// A round played by the rules from a seeded generator: shots under random columns (a refused
// one is tried elsewhere), a hammer strike about one action in `strikeEvery`, a continue after
// each loss while `continues` last; it stops after `length` actions or at a loss with no
// continue left.
std::string MakeCode(uint64_t seed, size_t length, int continues = 0, int strikeEvery = 0) {
  std::mt19937 rng(static_cast<uint32_t>(seed));
  RandomSource deal(seed);
  replay::Round start;
  const std::array<int, rules::kColumns> row = rules::DealFirstRow(deal);
  for (int c = 0; c < rules::kColumns; ++c) start.first[static_cast<size_t>(c)] = {row[c]};
  start.firstShooter = static_cast<int>(rng() % rules::kDrawn);
  replay::Tape tape(start);
  while (tape.round().actions.size() < length) {
    if (tape.standing().lost) {
      if (continues-- <= 0) break;
      EXPECT_EQ(tape.Apply(replay::Action::Continue()), "");
      continue;
    }
    if (strikeEvery > 0 && rng() % static_cast<uint32_t>(strikeEvery) == 0) {
      const int c = static_cast<int>(rng() % rules::kColumns);
      const auto& column = tape.standing().columns[static_cast<size_t>(c)];
      if (!column.empty() &&
          tape.Apply(replay::Action::Strike(c, static_cast<int>(rng() % column.size()))).empty())
        continue;
    }
    bool shot = false;
    for (int tries = 0; tries < 100 && !shot; ++tries)
      shot = tape.Apply(replay::Action::Shot(static_cast<int>(rng() % rules::kColumns),
                                             static_cast<int>(rng() % rules::kDrawn)))
                 .empty();
    EXPECT_TRUE(shot);
    if (!shot) break;
  }
  return tape.Code();
}

// A daily round of `day`: its deal's first board and draws, shots under random columns.
std::string MakeDailyCode(int day, size_t length, uint64_t seed) {
  std::mt19937 rng(static_cast<uint32_t>(seed));
  replay::DailyDeal deal(day);
  replay::Tape tape(deal.Start());
  while (tape.round().actions.size() < length && !tape.standing().lost) {
    const int next = deal.Next(tape.standing().shots);
    bool shot = false;
    for (int tries = 0; tries < 100 && !shot; ++tries)
      shot =
          tape.Apply(replay::Action::Shot(static_cast<int>(rng() % rules::kColumns), next)).empty();
    if (!shot) break;
  }
  return tape.Code();
}

// The text of a top-level member's value in a state line (an array, an object or a scalar).
std::string Field(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "<none>";
  size_t i = at + tag.size(), depth = 0;
  bool quoted = false;
  const size_t from = i;
  for (; i < line.size(); ++i) {
    const char ch = line[i];
    if (quoted) {
      if (ch == '\\')
        ++i;
      else if (ch == '"')
        quoted = false;
      continue;
    }
    if (ch == '"')
      quoted = true;
    else if (ch == '[' || ch == '{')
      ++depth;
    else if (ch == ']' || ch == '}') {
      if (depth == 0) break;
      if (--depth == 0) {
        ++i;
        break;
      }
    } else if (ch == ',' && depth == 0)
      break;
  }
  return line.substr(from, i - from);
}

// What a program prints on standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string ReplayLine(const std::string& code) {
  return Output(std::string(TP_SIM_PATH) + " --replay " + code + " 2>/dev/null");
}

class WatchTest : public ::testing::Test {
 protected:
  WatchTest() : runner(prefs, 1, out) {
    runner.UseLog([this](const std::string& line) { log.push_back(line); });
  }

  void Watch(const std::string& code) {
    runner.WatchNext(code);
    ASSERT_TRUE(runner.RunLine("start")) << runner.Error();
    ASSERT_NE(runner.game()->watch(), nullptr);
  }
  WatchController& W() { return *runner.game()->watch(); }
  // Steps a second at a time until the watch's end panel is up.
  void PlayToEnd() {
    for (int s = 0; s < 3000 && !W().Ended(); ++s) ASSERT_TRUE(runner.RunLine("step 1"));
    ASSERT_TRUE(W().Ended());
    ASSERT_TRUE(runner.RunLine("settle"));
  }
  // Steps until the board is at rest with no action pending, as a step leaves it.
  void Rest() { ASSERT_TRUE(runner.RunLine("settle")); }
  bool Shown(const std::string& handler) {
    for (const ShownControl& c : ShownControls(runner.game()->scene(), handler))
      if (c.pressable) return true;
    return false;
  }
  // A player with a history: an endless round part-played, coins, a best score and a level.
  void MakePlayer(int best = 5000) {
    MemoryPreferenceStore& p = prefs;
    ScriptRunner player(p, 7, out);
    ASSERT_TRUE(RunAll(
        player, {"pref CoinCount 420", "pref bestCount " + std::to_string(best), "pref levelId 3",
                 "start", "shoot 0", "settle", "shoot 2", "settle", "shoot 4", "settle"}));
    playerScore = player.game()->data()->GetCount();
    playerBoard = prefs.GetString("currentLevelData", "");
  }

  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner;
  std::vector<std::string> log;
  int playerScore = 0;
  std::string playerBoard;
};

// The round's end in the watch is the runner's --replay end: the same board, ball, score and
// code, over codes with strikes, continues after losses, a final loss and a daily round. Along
// the way nothing a watch does not use shows, and the store is never written.
TEST_F(WatchTest, EndsWhereTheReplayEndsAndTouchesNothingOfThePlayers) {
  MakePlayer();
  const auto before = prefs.All();
  struct Case {
    const char* name;
    std::string code;
    bool lost;
  } cases[] = {
      {"short", MakeCode(3, 4), false},
      {"strikes and continues, ending lost", MakeCode(11, 400, 2, 6), true},
      {"daily", MakeDailyCode(20600, 12, 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const replay::ReadResult read = replay::Read(c.code);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.end.lost, c.lost);
    ScriptRunner watcher(prefs, 1, out);
    const AppConfig config =
        ParseConfig(std::string(R"({"analyticsKey":"0123456789abcdef0123456789abcdef"})"), {});
    watcher.UseConfig(&config);
    watcher.WatchNext(c.code);
    ASSERT_TRUE(RunAll(watcher, {"start", "ad available true"}));
    WatchController* w = watcher.game()->watch();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Total(), read.round->actions.size());
    bool panelEver = false, hammerEver = false, celebrationEver = false;
    std::string events = Field(watcher.StateJson(), "events");
    for (int s = 0; s < 3000 && !w->Ended(); ++s) {
      ASSERT_TRUE(watcher.RunLine("step 0.5"));
      const std::string st = watcher.StateJson();
      panelEver |= Field(st, "lossPanel").find("\"shown\":true") != std::string::npos;
      hammerEver |= Field(st, "hammerButton") == "true" || Field(st, "shop") == "true";
      celebrationEver |= Field(st, "celebration") != "null" || Field(st, "rateUs") == "true";
      EXPECT_EQ(Field(st, "outbox"), "[]");
      EXPECT_EQ(Field(st, "ad"), R"({"available":true,"showing":null})");
      events += Field(st, "events");
    }
    ASSERT_TRUE(w->Ended());
    ASSERT_TRUE(watcher.RunLine("settle"));
    EXPECT_FALSE(panelEver) << "a watch shows its own end, never the loss panel";
    EXPECT_FALSE(hammerEver);
    EXPECT_FALSE(celebrationEver);

    const std::string end = watcher.StateJson();
    const std::string replayed = ReplayLine(c.code);
    ASSERT_FALSE(replayed.empty());
    for (const char* key : {"columns", "shooter", "score", "replay"})
      EXPECT_EQ(Field(end, key), Field(replayed, key)) << key;
    EXPECT_EQ(Field(end, "replay"), "\"" + c.code + "\"");
    EXPECT_EQ(Field(end, "watch"), "{\"index\":" + std::to_string(read.round->actions.size()) +
                                       ",\"total\":" + std::to_string(read.round->actions.size()) +
                                       ",\"playing\":false}");
    // The end panel: the round's score and the way on.
    EXPECT_NE(end.find("\"WatchEndScore\":\"" + std::to_string(read.end.score) + "\""),
              std::string::npos);
    EXPECT_TRUE([&] {
      for (const ShownControl& sc : ShownControls(watcher.game()->scene(), "PlayThisBoard"))
        if (sc.pressable) return true;
      return false;
    }());
    // No reminder is kept for a watch left to the background.
    ASSERT_TRUE(RunAll(watcher, {"pause true"}));
    EXPECT_EQ(Field(watcher.StateJson(), "reminder"), "null");
    // Nothing goes out from a watch, not even a call into a client that is not there.
    events += Field(watcher.StateJson(), "events");
    for (const char* service : {"\"ads:", "\"notify:", "\"analytics:", "\"attribution:"})
      EXPECT_EQ(events.find(service), std::string::npos) << service;
    EXPECT_NE(events.find("\"sound:"), std::string::npos) << "the watch plays its sounds";
  }
  EXPECT_EQ(prefs.All(), before);
}

// The desktop's durable store file is byte for byte what it was after a whole watch.
TEST(WatchStore, TheStoreFileIsTheSameByteForByte) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("watch-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "prefs.db").string();
  const auto sim = [&](const std::string& script) {
    const std::string in = (dir / "script.txt").string();
    std::ofstream(in) << script;
    return Output(std::string(TP_SIM_PATH) + " --prefs " + db + " --script " + in + " 2>/dev/null");
  };
  ASSERT_FALSE(sim("pref CoinCount 300\nstart\nshoot 1\nsettle\nshoot 3\nsettle\nstate\n").empty());
  const auto bytes = [&] {
    std::string all;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename() == "script.txt") continue;
      std::ifstream f(e.path(), std::ios::binary);
      all += e.path().filename().string() + ":" +
             std::string(std::istreambuf_iterator<char>(f), {}) + "\n";
    }
    return all;
  };
  const std::string before = bytes();
  const std::string code = MakeCode(5, 30, 1, 8);
  const std::string watched = sim("watch " + code + "\nstart\nstep 120\nstate\n");
  EXPECT_NE(watched.find("\"watch\":{\"index\":"), std::string::npos) << watched;
  EXPECT_EQ(bytes(), before);
  fs::remove_all(dir);
}

// Pause stops the watch after the action under way; a step makes the next action alone, and
// only while paused; play goes on from there.
TEST_F(WatchTest, PauseStopsItAndAStepMakesExactlyOneAction) {
  const std::string code = MakeCode(21, 30);
  Watch(code);
  ASSERT_TRUE(RunAll(runner, {"step 3"}));
  ASSERT_GT(W().Index(), 0u);
  ASSERT_TRUE(RunAll(runner, {"tap WatchPlayPause", "settle"}));
  EXPECT_FALSE(W().Playing());
  const size_t paused = W().Index();
  ASSERT_TRUE(RunAll(runner, {"step 20"}));
  EXPECT_EQ(W().Index(), paused);
  EXPECT_NE(runner.StateJson().find("\"playing\":false"), std::string::npos);
  EXPECT_NE(runner.StateJson().find("Replay: " + std::to_string(paused) + " of 30"),
            std::string::npos);

  for (size_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(RunAll(runner, {"tap WatchStep", "settle", "step 10"}));
    EXPECT_EQ(W().Index(), paused + k);
  }
  ASSERT_TRUE(RunAll(runner, {"tap WatchPlayPause"}));
  EXPECT_TRUE(W().Playing());
  ASSERT_TRUE(RunAll(runner, {"step 6"}));
  EXPECT_GT(W().Index(), paused + 3);
  PlayToEnd();
  // At the end the bar's buttons change nothing.
  ASSERT_TRUE(RunAll(runner, {"step 2"}));
  EXPECT_EQ(W().Index(), 30u);
}

// Double speed runs the scene at twice the time scale: in the same frames the game plays twice
// the time, and so as many actions as normal speed makes in twice the frames.
TEST_F(WatchTest, DoubleSpeedPlaysTwiceTheTimeInTheSameFrames) {
  const std::string code = MakeCode(8, 60);
  MemoryPreferenceStore otherStore;
  ScriptRunner normal(otherStore, 1, out);
  normal.WatchNext(code);
  ASSERT_TRUE(RunAll(normal, {"start", "tap WatchStep"}));  // two frames, as the tap below
  Watch(code);
  ASSERT_TRUE(RunAll(runner, {"tap WatchFast"}));
  EXPECT_TRUE(W().Fast());
  EXPECT_EQ(Field(runner.StateJson(), "timeScale"), "2");

  const double fastFrom = runner.game()->scene().time.time;
  const double normalFrom = normal.game()->scene().time.time;
  ASSERT_TRUE(RunAll(runner, {"step 10"}));
  ASSERT_TRUE(RunAll(normal, {"step 10"}));
  EXPECT_NEAR(runner.game()->scene().time.time - fastFrom, 20.0, 0.05);
  EXPECT_NEAR(normal.game()->scene().time.time - normalFrom, 10.0, 0.05);
  const size_t fastIndex = W().Index();
  const size_t normalIn10 = normal.game()->watch()->Index();
  EXPECT_GT(fastIndex, normalIn10 + 2);
  ASSERT_TRUE(RunAll(normal, {"step 10"}));
  const long normalIn20 = static_cast<long>(normal.game()->watch()->Index());
  EXPECT_LE(std::labs(static_cast<long>(fastIndex) - normalIn20), 1);

  // Pressed again: normal speed; the pause panel's stop and its return keep the choice.
  ASSERT_TRUE(RunAll(runner, {"back", "step 1"}));
  EXPECT_EQ(Field(runner.StateJson(), "timeScale"), "0");
  ASSERT_TRUE(RunAll(runner, {"back", "step 0.1"}));
  EXPECT_EQ(Field(runner.StateJson(), "timeScale"), "2");
  ASSERT_TRUE(RunAll(runner, {"tap WatchFast"}));
  EXPECT_EQ(Field(runner.StateJson(), "timeScale"), "1");
}

// A code the reader refuses opens the player's own game on the main menu, saying the link is
// damaged; the reader's message goes to the log and the code reaches nothing else.
TEST_F(WatchTest, ADamagedCodeShowsTheMainMenuSayingSo) {
  MakePlayer();
  const std::string good = MakeCode(4, 10);
  const std::string cases[] = {
      "",                           // empty
      "B",                          // cut short in its kind
      "BA",                         // cut short before its score
      "CAABDBABDBCBADE",            // another version
      good.substr(0, 6),            // cut inside its first board
      good + "3",                   // a continue while not lost
      "BAA!" + good.substr(4),      // outside the alphabet
      good + " # tap RestartGame",  // a script line's comment and command
      "BAAB\"tap LooseGame\"",      // quotes
      std::string(replay::kMaxActions + 200, 'A'),
  };
  for (const std::string& code : cases) {
    SCOPED_TRACE(code.substr(0, 40));
    const replay::ReadResult read = replay::Read(code);
    ASSERT_FALSE(read);
    MemoryPreferenceStore copy;
    for (const auto& [key, value] : prefs.All()) {
      if (const auto* i = std::get_if<int32_t>(&value))
        copy.SetInt(key, *i);
      else
        copy.SetString(key, std::get<std::string>(value));
    }
    std::vector<std::string> lines;
    std::ostringstream printed;
    ScriptRunner r(copy, 1, printed);
    r.UseLog([&](const std::string& line) { lines.push_back(line); });
    r.WatchNext(code);
    ASSERT_TRUE(r.RunLine("start")) << r.Error();
    EXPECT_EQ(r.game()->watch(), nullptr);
    const std::string st = r.StateJson();
    EXPECT_EQ(Field(st, "mainMenu"), "true");
    EXPECT_EQ(Field(st, "watch"), "null");
    EXPECT_NE(st.find(R"("MenuNotice":"This replay link is damaged")"), std::string::npos);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "replay: " + read.error);
    // The player's own game: their board, score and wallet.
    EXPECT_EQ(r.game()->data()->GetCount(), playerScore);
    EXPECT_EQ(r.game()->data()->GetCoinCount(), 420);
    EXPECT_EQ(r.game()->board()->BoardText(), playerBoard);
    // The line goes with the menu.
    ASSERT_TRUE(RunAll(r, {"tap StartButtonClick", "settle", "tap HomeButtonClick", "settle"}));
    EXPECT_EQ(r.StateJson().find("MenuNotice"), std::string::npos);
  }
}

// "Play this board" of an endless code: the watch goes, and the player's own game starts a new
// endless round on the code's first board and first ball at 0, the round left given up (its
// score to the best when higher) and the wallet and level kept.
TEST_F(WatchTest, PlayThisBoardStartsANewEndlessRoundOnTheCodesFirstBoard) {
  MakePlayer(/*best=*/0);  // the round left is then the best
  const std::string code = MakeCode(17, 12);
  const replay::Round round = *replay::Read(code).round;
  Watch(code);
  PlayToEnd();
  ASSERT_TRUE(RunAll(runner, {"tap PlayThisBoard"}));
  Game* g = runner.game();
  ASSERT_EQ(g->watch(), nullptr);
  Rest();
  const std::string st = runner.StateJson();
  EXPECT_EQ(Field(st, "watch"), "null");
  EXPECT_EQ(Field(st, "mainMenu"), "false");
  replay::Round fresh;
  fresh.first = round.first;
  fresh.firstShooter = round.firstShooter;
  EXPECT_EQ(Field(st, "replay"), "\"" + replay::Write(fresh) + "\"");
  EXPECT_EQ(g->board()->Values(), round.first);
  EXPECT_EQ(g->data()->GetCount(), 0);
  EXPECT_EQ(g->data()->GetBestCount(), playerScore);
  EXPECT_EQ(g->data()->GetCoinCount(), 420);
  EXPECT_EQ(g->data()->LevelReached(), 3);
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), g->board()->BoardText());
  // It plays on as the player's: a shot is taken and kept.
  ASSERT_TRUE(RunAll(runner, {"shoot 2", "settle"}));
  EXPECT_EQ(g->board()->Tape()->round().actions.size(), 1u);
}

// "Play this board" of a daily code: today's opens today's daily round (the endless round kept
// as it stood); another day's is an endless round on its first board.
TEST_F(WatchTest, PlayThisBoardOfADailyCode) {
  MakePlayer();
  const int today = replay::DayOf(ScriptRunner::kClockStart);
  struct Case {
    const char* name;
    int day;
    bool daily;
  } cases[] = {{"today", today, true}, {"another day", today - 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferenceStore store;
    for (const auto& [key, value] : prefs.All()) {
      if (const auto* i = std::get_if<int32_t>(&value))
        store.SetInt(key, *i);
      else
        store.SetString(key, std::get<std::string>(value));
    }
    ScriptRunner r(store, 1, out);
    const std::string code = MakeDailyCode(c.day, 6, 9);
    const replay::Round round = *replay::Read(code).round;
    r.WatchNext(code);
    ASSERT_TRUE(r.RunLine("start"));
    for (int s = 0; s < 600 && !r.game()->watch()->Ended(); ++s) ASSERT_TRUE(r.RunLine("step 1"));
    ASSERT_TRUE(RunAll(r, {"settle", "tap PlayThisBoard", "settle"}));
    Game* g = r.game();
    ASSERT_EQ(g->watch(), nullptr);
    EXPECT_EQ(g->board()->DailyDay().has_value(), c.daily);
    if (c.daily) {
      EXPECT_EQ(*g->board()->DailyDay(), today);
      EXPECT_EQ(g->board()->Values(), replay::DailyDeal(today).Start().first);
      EXPECT_EQ(store.GetString("currentLevelData", ""), playerBoard);  // kept as it stood
    } else {
      EXPECT_EQ(g->board()->Values(), round.first);
      EXPECT_EQ(g->data()->GetCount(), 0);
    }
  }
}

}  // namespace
}  // namespace tp
