// A small fixture for playing the real scene on the headless backend from runner lines and
// reading the board directly.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "board/BallController.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "progress/DataManagerController.h"

namespace tp::testing {

using Columns = std::vector<std::vector<int>>;

// Runs the lines in order and stops at the first bad one, saying which and why.
inline ::testing::AssertionResult RunAll(ScriptRunner& runner,
                                         std::initializer_list<std::string> lines) {
  for (const std::string& l : lines)
    if (!runner.RunLine(l)) return ::testing::AssertionFailure() << l << ": " << runner.Error();
  return ::testing::AssertionSuccess();
}

// The shots of a round played to its end (its daily panel or its loss panel shown), each
// into a column that takes it, chosen by a small generator from pick: the same pick plays
// the same presses on the same board.
inline std::vector<std::string> PlayToEnd(ScriptRunner& r, unsigned pick, size_t maxShots = 400) {
  std::vector<std::string> lines;
  UserController& board = *r.game()->board();
  for (size_t n = 0; n < maxShots && !board.DailyPanelShown() && !board.LossPanelShown(); ++n) {
    pick = pick * 1103515245u + 12345u;
    int c = static_cast<int>((pick >> 16) % 5);
    for (int k = 0; k < 5 && board.ShotRefused(c); ++k) c = (c + 1) % 5;
    for (const std::string& l : {"shoot " + std::to_string(c), std::string("settle")}) {
      EXPECT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
      lines.push_back(l);
    }
  }
  EXPECT_TRUE(board.DailyPanelShown() || board.LossPanelShown()) << "the round did not end";
  return lines;
}

class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(uint64_t seed = 1) : runner(prefs, seed, out) {}

  // Runs the lines; a bad line fails the test with the runner's message.
  void Run(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines)
      ASSERT_TRUE(runner.RunLine(l)) << l << ": " << runner.Error();
  }
  // A board from its saved text and the ball waiting at the shooter.
  void StartWith(const std::string& board, int shooter) {
    Run({"pref currentLevelData \"" + board + "\"",
         "pref currentBallValue " + std::to_string(shooter), "start"});
  }
  UserController& Board() { return *runner.game()->board(); }
  DataManagerController& Data() { return *runner.game()->data(); }
  Columns Cols() {
    Columns c(5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < static_cast<int>(Board().balls[i].size()); ++j)
        c[i].push_back(Board().GetBallValue(i, j));
    return c;
  }
  std::vector<std::string> Events() { return runner.game()->calls().Take(); }
  static int Count(const std::vector<std::string>& events, const std::string& e) {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }

  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner;
};

}  // namespace tp::testing
