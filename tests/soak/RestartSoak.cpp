// The restart test at scale. Each case is a random saved game (a board, the ball at the
// shooter, the wallet, the score, a level often near its end, sometimes a lost round or a
// celebration due), one player action of a random kind on it, and the app restarted at every
// frame from the action to 120 frames after it: a game is opened on a copy of the store as it
// stands at that frame, which is what a restart there would find, and in some cases the
// runner reloads for real. Every restart must find the game as it stood before the action or
// as it stands once the action has played out, and once one has found it after, no later one
// may find it before. Every line played is checked as the random-input test checks its lines.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/sim/Script.h"
#include "progress/DataManagerController.h"
#include "tests/invariants.h"
#include "tests/soak/Checked.h"
#include "tests/soak/Soak.h"

namespace tp::soak {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Describe;
using testing::Differences;
using testing::Figures;
using testing::FiguresOf;

enum Action : int {
  kShot,
  kLevelShot,
  kStrike,
  kBuyOne,
  kBuyThree,
  kHammerVideo,
  kContinueCoins,
  kContinueVideo,
  kCollect,
  kTriple,
  kNewRound,
  kGiveUp,
  kActions
};
constexpr std::array<const char*, kActions> kNames = {"shot",
                                                      "level-completing shot",
                                                      "hammer strike",
                                                      "1 hammer bought",
                                                      "3 hammers bought",
                                                      "hammer for a video",
                                                      "continue for coins",
                                                      "continue for a video",
                                                      "reward collected",
                                                      "reward tripled",
                                                      "new round",
                                                      "lost round given up"};

constexpr int kFrames = 120;  // restarts at every frame offset from 0 to this after the action
constexpr const char* kFrame = "step 0.0167";
constexpr int kColumns = 5;
constexpr int kRows = 6;     // balls a column holds at rest
constexpr long kHeader = 5;  // comment lines at the top of a failure's script

struct Case {
  Action action = kShot;
  uint64_t seed = 1;               // the runner's
  std::vector<std::string> setup;  // the saved game, and the panel the action needs
  std::vector<std::string> play;   // the action; the frame after its last line is offset 0
  int reloadAt = -1;               // a real reload at this offset as well, or none
};

std::string Pref(const char* key, long long v) {
  return "pref " + std::string(key) + " " + std::to_string(v);
}

// One random case of an action.
class Maker {
 public:
  explicit Maker(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 29) {}

  Case Make(Action a, uint64_t seed) {
    Case c;
    c.action = a;
    c.seed = seed;
    const bool lossKind = a == kContinueCoins || a == kContinueVideo || a == kGiveUp;
    const bool rewardKind = a == kCollect || a == kTriple;
    // A shot now and then under a celebration's choice or the loss panel: nothing may change.
    const bool shotCovered = a == kShot && Chance(15);
    const bool lost = lossKind || (rewardKind && Chance(25)) || (shotCovered && Chance(50));
    const bool due = rewardKind || (shotCovered && !lost);

    int level = 1 + Roll(12);
    if (Chance(10)) level += Roll(300);
    if (due) level = std::max(level, 2 + Roll(2));
    const int rewardsDue = due ? 1 + Roll(std::min(2, level - 1)) : 0;

    // Now and then a board at the top of the values, where merges meet the last ball (29)
    // and the score the top of its range.
    high_ = Chance(5);
    shooter_ = Value();
    Board(lost);
    int mergeColumn = -1;
    if (a == kLevelShot || (a == kShot && Chance(50))) mergeColumn = MergeInto();
    if (a == kStrike && Balls() == 0) column(Roll(kColumns)).push_back(Value());
    if (!lost) Unlose();

    const long long span = static_cast<long long>(level) * DataManagerController::kLevelSize;
    long long progress = Chance(50) ? span - Roll(300) : Roll(static_cast<int>(span) + 1);
    if (a == kLevelShot) {
      // The merge's points (the face of the ball it makes) carry the bar past the level's end.
      const long long points = 1ll << (shooter_ + 2);
      progress = span - Roll(static_cast<int>(std::min(points, span + 1)));
    }
    progress = std::max(0ll, progress);
    const long long score = progress + (Chance(50) ? Roll(20000) : 0);
    // A score and a best of 0 make a new player, whose hammer button is not shown yet.
    long long best = Chance(10) ? 0 : 1 + Roll(static_cast<int>(2 * score + 500));
    if (score + best == 0) best = 1 + Roll(500);
    const int bestBall = Chance(20) ? 0 : 1 << (1 + Roll(13));

    int coins = Roll(1500);
    if (a == kBuyOne || a == kBuyThree || a == kContinueCoins) {
      const int price = a == kBuyOne ? 100 : 250;
      coins = Chance(75) ? price + Roll(800) : Roll(price);
    }
    if (Chance(5)) coins = 5000 + Roll(50000);
    int hammers = Roll(6);
    if (a == kStrike) hammers = 1 + Roll(5);
    if (a == kBuyOne || a == kBuyThree || a == kHammerVideo) hammers = 0;

    c.setup = {"pref currentLevelData \"" + Text() + "\"",
               Pref("currentBallValue", shooter_),
               Pref("count", score),
               Pref("levelProgress", progress),
               Pref("levelId", level),
               Pref("CoinCount", coins),
               Pref("HummerCount", hammers),
               Pref("bestCount", best),
               Pref("bestValue", bestBall)};
    if (rewardsDue > 0) c.setup.push_back(Pref("levelRewardsDue", rewardsDue));
    c.setup.push_back("start");

    switch (a) {
      case kShot:
        c.play = {"shoot " + std::to_string(mergeColumn >= 0 ? mergeColumn : Roll(kColumns))};
        break;
      case kLevelShot:
        c.play = {"shoot " + std::to_string(mergeColumn)};
        break;
      case kStrike: {
        const auto [i, j] = AnyBall();
        c.play = {"tap PowerUpSelect", "step 0.3",
                  "ball " + std::to_string(i) + " " + std::to_string(j)};
        break;
      }
      case kBuyOne:
      case kBuyThree:
        // No hammer left: the hammer button opens the shop.
        c.setup.push_back("tap PowerUpSelect");
        c.play = {a == kBuyOne ? "tap ByX1Hummer" : "tap ByX3Hummer"};
        break;
      case kHammerVideo:
        c.setup.insert(c.setup.end(), {"ad available true", "tap PowerUpSelect"});
        c.play = {"tap ShowRewardedVideoPowerupHammerButtonClicked", "ad watch"};
        break;
      case kContinueCoins:
        c.play = {"tap ByContinue"};
        break;
      case kContinueVideo:
        c.setup.push_back("ad available true");
        c.play = {"tap ShowRewardedVideoGameOverButtonClicked", "ad watch"};
        break;
      case kCollect:
        c.play = {"tap CoinUpAnimation"};
        break;
      case kTriple:
        c.setup.push_back("ad available true");
        c.play = {"tap ShowRewardedVideoGetX3RewardButtonClicked", "ad watch"};
        break;
      case kNewRound:
        c.play = {"tap RestartGame"};
        break;
      case kGiveUp:
        c.play = {"tap LooseGame"};
        break;
      case kActions:
        break;
    }
    c.reloadAt = Chance(25) ? Roll(kFrames + 1) : -1;
    return c;
  }

 private:
  int Roll(int n) { return std::uniform_int_distribution<int>(0, std::max(n, 1) - 1)(rng_); }
  bool Chance(int percent) { return Roll(100) < percent; }
  // Low values half the time, so that equal balls meet and chains run.
  int Value() {
    if (high_) return 25 + Roll(5);
    return Chance(50) ? Roll(6) : Roll(13);
  }
  std::vector<int>& column(int i) { return board_[static_cast<size_t>(i)]; }
  int Balls() const {
    int n = 0;
    for (const auto& col : board_) n += static_cast<int>(col.size());
    return n;
  }

  // Random columns of up to six balls; a lost board is every column full, no bottom ball
  // matching the ball at the shooter.
  void Board(bool lost) {
    for (auto& col : board_) {
      col.clear();
      const int n = lost ? kRows : Roll(kRows + 1);
      for (int k = 0; k < n; ++k) col.push_back(Value());
      if (lost)
        while (col.back() == shooter_) col.back() = Value();
    }
  }
  // A column whose bottom ball is the shooter's: the shot merges. Returns the column.
  int MergeInto() {
    const int c = Roll(kColumns);
    if (column(c).empty()) column(c).push_back(shooter_);
    column(c).back() = shooter_;
    return c;
  }
  // A board that is not lost, for actions played on the board.
  void Unlose() {
    for (const auto& col : board_)
      if (static_cast<int>(col.size()) < kRows || col.back() == shooter_) return;
    column(Roll(kColumns)).pop_back();
  }
  std::pair<int, int> AnyBall() {
    std::vector<std::pair<int, int>> all;
    for (int i = 0; i < kColumns; ++i)
      for (int j = 0; j < static_cast<int>(column(i).size()); ++j) all.push_back({i, j});
    return all[static_cast<size_t>(Roll(static_cast<int>(all.size())))];
  }
  std::string Text() const {
    std::string t;
    for (const auto& col : board_) {
      for (int v : col) t += std::to_string(v) + ";";
      t += "|";
    }
    return t;
  }

  std::mt19937_64 rng_;
  std::array<std::vector<int>, kColumns> board_;
  int shooter_ = 0;
  bool high_ = false;
};

// A game opened on a copy of the store as it stands: the app restarted now.
struct Restarted {
  Figures figures;
  std::string broken;  // the reopened game's own invariants
};

Restarted Reopen(const MemoryPreferenceStore& at, uint64_t seed) {
  MemoryPreferenceStore copy = at;
  std::ostringstream out;
  // The runner's reload plays the next seed; so does this, so that the two find the same.
  ScriptRunner r(copy, seed + 1, out);
  if (!r.RunLine("start")) return {{}, "the reopened game does not start: " + r.Error()};
  Game& g = *r.game();
  std::string broken = testing::BrokenInvariant(g);
  if (broken.empty()) broken = testing::BrokenBallValues(g);
  return {FiguresOf(g), broken};
}

// The most balls a column of a board text holds.
int LongestColumn(const std::string& board) {
  int most = 0, n = 0;
  for (char ch : board) {
    if (ch == ';') ++n;
    if (ch == '|') {
      most = std::max(most, n);
      n = 0;
    }
  }
  return most;
}

// What the action must have done when it could, so that no kind passes by doing nothing.
std::string Expected(const Case& c, const Figures& b, const Figures& a) {
  const auto want = [&](bool ok, const std::string& what) {
    return ok ? std::string()
              : "the " + std::string(kNames[c.action]) + " did not " + what + ": after it " +
                    Describe(a) + "; before: " + Describe(b);
  };
  switch (c.action) {
    case kLevelShot:
      return want(a.level > b.level && a.rewardsDue > b.rewardsDue, "complete the level");
    case kStrike:
      return want(a.hammers == b.hammers - 1 && a.board != b.board, "smash a ball for a hammer");
    case kBuyOne:
      return want(b.coins < 100 ? a == b : a.coins == b.coins - 100 && a.hammers == b.hammers + 1,
                  "sell 1 hammer for 100 coins (and nothing without them)");
    case kBuyThree:
      return want(b.coins < 250 ? a == b : a.coins == b.coins - 250 && a.hammers == b.hammers + 3,
                  "sell 3 hammers for 250 coins (and nothing without them)");
    case kHammerVideo:
      return want(a.hammers == b.hammers + 1 && a.coins == b.coins, "pay a hammer");
    case kContinueCoins:
      return want(b.coins < 250 ? a == b
                                : a.coins == b.coins - 250 && LongestColumn(a.board) == 4 &&
                                      a.score == b.score,
                  "trim the board for 250 coins (and nothing without them)");
    case kContinueVideo:
      return want(LongestColumn(a.board) == 4 && a.coins == b.coins && a.score == b.score,
                  "trim the board for the video");
    case kCollect:
      return want(a.coins == b.coins + 10 && a.rewardsDue == b.rewardsDue - 1,
                  "pay the level's 10 coins");
    case kTriple:
      return want(a.coins == b.coins + 30 && a.rewardsDue == b.rewardsDue - 1,
                  "pay the level's 30 coins");
    case kNewRound:
    case kGiveUp:
      return want(
          a.score == 0 && a.board != b.board && a.bestScore == std::max(b.score, b.bestScore),
          "start a new round");
    case kShot:
    case kActions:
      break;
  }
  return {};
}

struct Tally {
  long cases = 0;
  long restarts = 0;
  long realReloads = 0;
  long failures = 0;
  std::array<long, kActions> played{};
  std::array<long, kActions> changed{};
  std::array<long, kActions> foundAfter{};  // cases in which some restart found the game after
};

struct Failure {
  std::string fault;
  std::vector<std::string> lines;  // the script that reproduces it
};

// One point at which the app is restarted: after `lines` lines of the case were played.
struct Point {
  std::string where;
  size_t lines = 0;
  Restarted found;
};

std::optional<Failure> RunCase(const Case& c, Tally& t, Figures& before, Figures& after) {
  Checked game(c.seed);
  std::vector<std::string> lines;
  const auto play = [&](const std::string& l) {
    lines.push_back(l);
    return game.Play(l, kHeader + static_cast<long>(lines.size()));
  };
  const auto fail = [&](const std::string& fault) {
    return Failure{"line " + std::to_string(kHeader + static_cast<long>(lines.size())) + " (" +
                       lines.back() + "): " + fault,
                   lines};
  };
  for (const std::string& l : c.setup)
    if (std::string f = play(l); !f.empty()) return fail(f);
  if (std::string f = play("settle"); !f.empty()) return fail(f);
  before = FiguresOf(*game.runner.game());

  std::vector<Point> points;
  points.push_back({"at rest before the action", lines.size(), Reopen(game.memory, c.seed)});
  for (size_t k = 0; k < c.play.size(); ++k) {
    if (std::string f = play(c.play[k]); !f.empty()) return fail(f);
    const bool last = k + 1 == c.play.size();
    points.push_back(
        {last ? "0 frames after the action"
              : "after the action's line " + std::to_string(k + 1) + " (" + c.play[k] + ")",
         lines.size(), Reopen(game.memory, c.seed)});
  }
  const size_t offset0 = points.size() - 1;
  for (int frame = 1; frame <= kFrames; ++frame) {
    if (std::string f = play(kFrame); !f.empty()) return fail(f);
    points.push_back({std::to_string(frame) + " frames after the action", lines.size(),
                      Reopen(game.memory, c.seed)});
  }
  if (std::string f = play("settle"); !f.empty()) return fail(f);
  after = FiguresOf(*game.runner.game());
  // A long chain outlasts the 120 frames: once it has played out, a restart finds it done.
  points.push_back({"once the action has played out", lines.size(), Reopen(game.memory, c.seed)});
  t.restarts += static_cast<long>(points.size());
  t.changed[c.action] += after != before;
  if (std::string f = Expected(c, before, after); !f.empty()) return Failure{f, lines};

  // A restart's script: the case up to that point, then the restart.
  const auto restartFailure = [&](const Point& p, const std::string& fault) {
    std::vector<std::string> script(lines.begin(),
                                    lines.begin() + static_cast<std::ptrdiff_t>(p.lines));
    script.insert(script.end(), {"reload", "state"});
    return Failure{"a restart " + p.where + " " + fault, script};
  };
  std::optional<size_t> firstAfter;
  for (size_t k = 0; k < points.size(); ++k) {
    const Point& p = points[k];
    if (!p.found.broken.empty())
      return restartFailure(p, "broke the reopened game: " + p.found.broken);
    if (p.found.figures == after && after != before) {
      if (!firstAfter) firstAfter = k;
      continue;
    }
    if (p.found.figures == before) {
      if (firstAfter)
        return restartFailure(p, "found the game as it was before the action, though a restart " +
                                     points[*firstAfter].where + " had found it after");
      continue;
    }
    return restartFailure(
        p, "found neither the game before the action nor after it: " + Describe(p.found.figures) +
               "; against before: " + Differences(p.found.figures, before) +
               "; against after: " + Differences(p.found.figures, after));
  }
  // Within the 120 frames, not only once it has played out.
  t.foundAfter[c.action] += firstAfter && *firstAfter + 1 < points.size();

  if (c.reloadAt >= 0) {
    // The app restarted for real at one of the offsets: the runner's reload, on the store
    // itself, finds what the copy found, and play goes on from there.
    ++t.realReloads;
    ++t.restarts;
    Checked again(c.seed);
    lines.clear();
    const auto replay = [&](const std::string& l) {
      lines.push_back(l);
      return again.Play(l, kHeader + static_cast<long>(lines.size()));
    };
    std::vector<std::string> script = c.setup;
    script.push_back("settle");
    script.insert(script.end(), c.play.begin(), c.play.end());
    script.insert(script.end(), static_cast<size_t>(c.reloadAt), kFrame);
    script.push_back("reload");
    for (const std::string& l : script)
      if (std::string f = replay(l); !f.empty()) {
        Failure failure{"line " + std::to_string(kHeader + static_cast<long>(lines.size())) + " (" +
                            l + "): " + f,
                        lines};
        return failure;
      }
    const Figures found = FiguresOf(*again.runner.game());
    const Figures& copy = points[offset0 + static_cast<size_t>(c.reloadAt)].found.figures;
    if (found != copy)
      return Failure{
          "the app reloaded " + std::to_string(c.reloadAt) + " frames after the action found " +
              Describe(found) +
              ", but a game opened on a copy of the store there found: " + Differences(found, copy),
          lines};
    if (std::string f = replay("settle"); !f.empty()) return Failure{f, lines};
  }
  return std::nullopt;
}

std::string WriteScript(const RestartOptions& o, long index, const Case& c, const Failure& f,
                        const Figures& before, const Figures& after) {
  const std::string path = o.outDir + "/soak-restarts-seed" + std::to_string(c.seed) + ".txt";
  std::ofstream out(path);
  out << "# tp_soak restarts --seed " << o.seed << ", case " << index << " (" << kNames[c.action]
      << "), game seed " << c.seed << ": " << f.fault << "\n";
  out << "# before the action: " << Describe(before) << "\n";
  out << "# after it: " << Describe(after) << "\n";
  out << "# tumbleplink-sim --seed " << c.seed << " --script " << path << "\n";
  out << "# tp_soak replay --seed " << c.seed << " --script " << path << "\n";
  for (const std::string& l : f.lines) out << l << '\n';
  return path;
}

}  // namespace

int RunRestarts(const RestartOptions& o) {
  const auto begin = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  Tally t;
  std::array<int, kActions> kinds{};
  for (long index = o.first; index < o.first + o.cases && elapsed() < o.seconds; ++index) {
    // Every kind once in each run of twelve cases, in a random order of the seed and the run,
    // so that workers that split one seed's cases between them play the same cases.
    if (index == o.first || index % kActions == 0) {
      for (int k = 0; k < kActions; ++k) kinds[static_cast<size_t>(k)] = k;
      std::mt19937_64 order(o.seed * 0x2545F4914F6CDD1Dull +
                            static_cast<uint64_t>(index / kActions));
      std::shuffle(kinds.begin(), kinds.end(), order);
    }
    const Action action = static_cast<Action>(kinds[static_cast<size_t>(index % kActions)]);
    const uint64_t seed = o.seed * 100000 + static_cast<uint64_t>(index);
    const Case c = Maker(seed).Make(action, seed);
    ++t.cases;
    ++t.played[action];
    Figures before, after;
    const std::optional<Failure> failure = RunCase(c, t, before, after);
    if (!failure) continue;
    ++t.failures;
    const std::string path = WriteScript(o, index, c, *failure, before, after);
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    const int again = Replay(c.seed, path, false);
    std::cout.rdbuf(old);
    std::cout << "soak restarts: FAIL case " << index << " (" << kNames[action] << "), game seed "
              << c.seed << ": " << failure->fault << "\n"
              << "  script " << path << ", " << failure->lines.size() << " lines, "
              << (again == 1 ? "replayed to a fault: " + quiet.str()
                             : std::string("its replay finds no fault of a line: the restart is "
                                           "told at its end\n"))
              << "  tumbleplink-sim --seed " << c.seed << " --script " << path << "\n"
              << "  tp_soak restarts --seed " << o.seed << " --first " << index
              << " --cases 1 plays the case again\n";
  }
  // Every kind must have been played, when the cases run hold a whole run of twelve, and
  // have changed the game in some case.
  const long firstRun = (o.first + kActions - 1) / kActions * kActions;
  const bool wholeRun = firstRun + kActions <= o.first + t.cases;
  for (int k = 0; k < kActions; ++k) {
    const bool unplayed = t.played[static_cast<size_t>(k)] == 0 && wholeRun;
    const bool idle =
        t.played[static_cast<size_t>(k)] >= 5 && t.changed[static_cast<size_t>(k)] == 0;
    if (!unplayed && !idle) continue;
    ++t.failures;
    std::cout << "soak restarts: FAIL the " << kNames[static_cast<size_t>(k)] << " "
              << (unplayed ? "was never played" : "never changed the game") << "\n";
  }
  const double s = elapsed();
  std::cout << "soak restarts: " << t.cases << " cases, " << t.restarts << " restarts, "
            << t.failures << " failures, " << t.realReloads << " real reloads, "
            << std::lround(static_cast<double>(t.restarts) / std::max(s, 1e-9)) << " restarts/s, "
            << s << " s\n";
  std::cout << "  actions (cases, cases that changed the game, cases where a restart within 120 "
               "frames found it changed):";
  for (int k = 0; k < kActions; ++k) {
    const auto i = static_cast<size_t>(k);
    std::cout << (k ? "; " : " ") << kNames[i] << " " << t.played[i] << " " << t.changed[i] << " "
              << t.foundAfter[i];
  }
  std::cout << '\n';
  return static_cast<int>(t.failures);
}

}  // namespace tp::soak
