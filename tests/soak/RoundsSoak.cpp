// Random rounds and their replay codes. Each round is played on the real scene as a player
// plays it (shots, now and then a shot a full column refuses, hammer strikes, continues
// bought under the loss panel, the app restarted mid-round; some endless rounds go on from a
// board stored without a code), an endless round checked line by
// line as the random-input test checks it, or a daily round opened with
// UserController::OpenRound(day). The code the finished round leaves is then played back
// through ScriptRunner::PlayReplay on a fresh game and store, and must come to the round's
// very board, shooter and score.
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "board/BallController.h"
#include "board/Replay.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "tests/soak/Checked.h"
#include "tests/soak/Soak.h"

namespace tp::soak {
namespace {

using Clock = std::chrono::steady_clock;

struct End {
  rules::Columns columns;
  int shooter = -1;
  int score = 0;
  bool operator==(const End&) const = default;
};

End EndOf(Game& game) {
  UserController& b = *game.board();
  const BallController* ball = b.CurrentBall();
  return {b.Values(), ball ? ball->_ballValue : -1, game.data()->GetCount()};
}

std::string Describe(const End& e) {
  std::string s;
  for (const std::vector<int>& c : e.columns) {
    for (int v : c) s += std::to_string(v) + ';';
    s += '|';
  }
  return s + " shooter " + std::to_string(e.shooter) + " score " + std::to_string(e.score);
}

struct Tally {
  long rounds = 0;
  long failures = 0;
  long shots = 0;
  long refused = 0;
  long strikes = 0;
  long continues = 0;
  long reloads = 0;
  long lost = 0;
  long stored = 0;  // endless rounds from a board stored without a code
};

// One round: the lines a player plays on it, and the checks of an endless round's game.
class RoundPlayer {
 public:
  RoundPlayer(uint64_t seed, std::optional<int> day)
      : rng_(seed * 0x9E3779B97F4A7C15ull + 5), day_(day), checked_(seed) {}

  // Plays the round to its end; empty, or the first fault.
  std::string Play(int actions, Tally& t) {
    if (std::string f = Line("pref CoinCount 1000000"); !f.empty()) return f;
    if (std::string f = Line("pref HummerCount 100000"); !f.empty()) return f;
    // A player past the first round's lesson, so that the hammer is there.
    if (std::string f = Line("pref bestCount 100"); !f.empty()) return f;
    // Some endless rounds go on from a board stored before the game kept codes: a crowded
    // one, soon lost, with a score of its own.
    if (!day_ && Roll(3) == 0) {
      rules::Columns board;
      do {
        for (std::vector<int>& c : board) {
          c.clear();
          const int height = 3 + Roll(4);
          for (int j = 0; j < height; ++j) c.push_back(Roll(8));
        }
      } while (rules::FindMerge(board));
      std::string text;
      for (const std::vector<int>& c : board) {
        for (int v : c) text += std::to_string(v) + ';';
        text += '|';
      }
      if (std::string f = Lines({"pref currentLevelData \"" + text + "\"",
                                 "pref currentBallValue " + std::to_string(Roll(5)),
                                 "pref count " + std::to_string(Roll(5000))});
          !f.empty())
        return f;
      ++t.stored;
    }
    if (std::string f = Line("start"); !f.empty()) return f;
    if (std::string f = Open(); !f.empty()) return f;
    for (int k = 0; k < actions; ++k) {
      UserController& b = Board();
      // A daily round ends with its loss (its result panel shows, not the loss panel).
      if (day_ && b.CurrentBall() && rules::Lost(b.Values(), b.CurrentBall()->_ballValue)) {
        ++t.lost;
        return {};
      }
      if (b.LossPanelShown()) {
        ++t.lost;
        // An endless round is mostly bought on.
        if (Roll(5) == 0) return {};
        ++t.continues;
        if (std::string f = Lines({"tap ByContinue", "settle"}); !f.empty()) return f;
        continue;
      }
      // A completed level's reward is collected before play goes on.
      if (Pressable("CoinUpAnimation")) {
        if (std::string f = Lines({"tap CoinUpAnimation", "settle"}); !f.empty()) return f;
        continue;
      }
      const int a = Roll(100);
      if (a < 2) {
        ++t.reloads;
        if (std::string f = Lines({"reload", "settle"}); !f.empty()) return f;
        if (std::string f = Open(); !f.empty()) return f;
      } else if (a < 12 && !day_ && Pressable("PowerUpSelect")) {
        const rules::Columns cols = b.Values();
        std::vector<std::pair<int, int>> balls;
        for (int c = 0; c < rules::kColumns; ++c)
          for (int r = 0; r < static_cast<int>(cols[static_cast<size_t>(c)].size()); ++r)
            balls.push_back({c, r});
        if (balls.empty()) continue;
        const auto [c, r] = balls[static_cast<size_t>(Roll(static_cast<int>(balls.size())))];
        ++t.strikes;
        if (std::string f =
                Lines({"tap PowerUpSelect", "settle",
                       "ball " + std::to_string(c) + " " + std::to_string(r), "settle"});
            !f.empty())
          return f;
      } else {
        const rules::Columns cols = b.Values();
        const int shooter = b.CurrentBall() ? b.CurrentBall()->_ballValue : -1;
        std::vector<int> open, refused;
        for (int c = 0; c < rules::kColumns; ++c)
          (rules::ShotRefused(cols, c, shooter) ? refused : open).push_back(c);
        const bool refuse = !refused.empty() && (open.empty() || Roll(20) == 0);
        const std::vector<int>& from = refuse ? refused : open;
        const int c = from[static_cast<size_t>(Roll(static_cast<int>(from.size())))];
        ++(refuse ? t.refused : t.shots);
        if (std::string f = Lines({"shoot " + std::to_string(c), "settle"}); !f.empty()) return f;
      }
    }
    return {};
  }

  Game& game() { return *checked_.runner.game(); }
  UserController& Board() { return *game().board(); }

 private:
  bool Pressable(std::string_view handler) {
    for (const ShownControl& c : ShownControls(game().scene(), handler))
      if (c.pressable) return true;
    return false;
  }
  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // An endless round's lines are checked as the random-input test checks its own; a daily
  // round keeps its board under its own keys, which those checks do not read.
  std::string Line(const std::string& line) {
    ++number_;
    if (!day_) return checked_.Play(line, number_);
    if (!checked_.runner.RunLine(line))
      return "the runner refused " + line + ": " + checked_.runner.Error();
    return {};
  }
  std::string Lines(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines)
      if (std::string f = Line(l); !f.empty()) return f;
    return {};
  }
  // A daily round is opened on the board (resumed, after a restart of the app).
  std::string Open() {
    if (!day_) return {};
    Board().OpenRound(*day_);
    return Line("settle");
  }

  std::mt19937_64 rng_;
  std::optional<int> day_;
  Checked checked_;
  long number_ = 0;
};

}  // namespace

int RunRounds(const RoundsOptions& o) {
  const auto begin = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  Tally t;
  long endless = 0, daily = 0;
  for (long k = 0; k < o.rounds && elapsed() < o.seconds; ++k) {
    const uint64_t seed = o.seed * 100000 + static_cast<uint64_t>(k);
    // Daily rounds of many days: the days from 2026-06-01 on, one a round.
    const std::optional<int> day =
        o.daily ? std::optional<int>(replay::DayOf(ScriptRunner::kClockStart) + static_cast<int>(k))
                : std::nullopt;
    ++t.rounds;
    ++(day ? daily : endless);
    RoundPlayer player(seed, day);
    std::mt19937_64 length(seed);
    const int actions =
        20 + static_cast<int>(length() % static_cast<uint64_t>(std::max(1, o.actions - 19)));
    std::string fault = player.Play(actions, t);
    std::string code;
    End want;
    if (fault.empty()) {
      code = player.Board().ReplayCode();
      want = EndOf(player.game());
      if (code.empty()) fault = "the round has no code";
    }
    if (fault.empty()) {
      if (const replay::ReadResult read = replay::Read(code); !read)
        fault = "its code is refused: " + read.error;
      else if (const End told{read.end.columns, read.end.shooter, read.end.score}; told != want)
        fault = "its code tells " + Describe(told);
    }
    if (fault.empty()) {
      MemoryPreferenceStore fresh;
      std::ostringstream out;
      ScriptRunner watch(fresh, seed + 1, out);
      if (!watch.RunLine("start") || !watch.PlayReplay(code))
        fault = "the code did not play back: " + watch.Error();
      else if (const End got = EndOf(*watch.game()); got != want)
        fault = "the code played back to " + Describe(got);
    }
    if (fault.empty()) continue;
    ++t.failures;
    std::cout << "soak rounds: FAIL " << (day ? "daily" : "endless") << " round " << k << " (seed "
              << seed << "): " << fault << "\n  the round ended at " << Describe(want)
              << "\n  its code: " << (code.empty() ? "(none)" : code) << "\n"
              << (code.empty() ? "" : "  tumbleplink-sim --replay " + code + "\n");
  }
  const double s = elapsed();
  std::cout << "soak rounds: " << endless << " endless rounds, " << daily << " daily rounds, "
            << t.failures << " failures, "
            << std::lround(static_cast<double>(t.rounds) / std::max(s, 1e-9)) << " rounds/s, " << s
            << " s\n";
  std::cout << "  played: " << t.shots << " shots, " << t.refused << " refused shots, " << t.strikes
            << " strikes, " << t.continues << " continues, " << t.lost << " losses, " << t.reloads
            << " restarts of the app; " << t.stored
            << " endless rounds from a board stored without a code\n";
  return static_cast<int>(t.failures);
}

}  // namespace tp::soak
