// The kill test at scale: a runner plays a long script on a real store file and is killed
// with SIGKILL at a random moment, again and again, each run resuming what the last one left.
// After each kill the store must open as sound, its board must parse, and its whole key set
// must be one that the run committed, a batch whole and never half: the same run replayed in
// this process from a copy of the store, recording every key at every commit, tells which.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "backends/store/SqlitePreferenceStore.h"
#include "board/BallController.h"
#include "board/BoardText.h"
#include "board/UserController.h"
#include "platform/ui.h"
#include "tests/soak/Soak.h"
#include "tests/watched_store.h"

namespace tp::soak {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using KeySet = std::vector<std::pair<std::string, PrefValue>>;

// Wraps a store and keeps its whole key set at every commit: after the outermost batch, and
// after each write outside a batch (the durable store commits it by itself).
class RecordingStore final : public testing::WatchedStore {
 public:
  explicit RecordingStore(PreferenceStore& s) : WatchedStore(s) { commits.push_back(s.All()); }
  std::vector<KeySet> commits;  // [0] is the store as the run found it

 private:
  void Committed() override { commits.push_back(inner().All()); }
};

std::string Show(const KeySet& keys) {
  std::string s;
  for (const auto& [k, v] : keys) {
    s += k + "=";
    if (const auto* i = std::get_if<int32_t>(&v))
      s += std::to_string(*i);
    else
      s += '"' + std::get<std::string>(v) + '"';
    s += ' ';
  }
  return s;
}

std::string F(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  return buf;
}

// Where each control of the scene stands in world coordinates, shown or not: the script
// presses there, so a line never fails for want of a shown control.
std::vector<std::pair<std::string, Vec2>> Controls() {
  MemoryPreferenceStore prefs;
  Game game(prefs, 1);
  game.Start();
  std::vector<std::pair<std::string, Vec2>> out;
  game.scene().ForEachObject([&](GameObject& o) {
    auto* b = o.GetComponent<Button>();
    auto* rt = o.GetComponent<RectTransform>();
    if (!b || !rt) return;
    const Vec2 c = rt->ScreenRect().Center();
    const Vec3 w = game.scene().camera.ScreenToWorldPoint({c.x, c.y, 0});
    out.push_back({b->handler, {w.x, w.y}});
  });
  return out;
}

int BallValueLimit() {
  MemoryPreferenceStore prefs;
  Game game(prefs, 1);
  game.Start();
  const GameObject* tpl = game.board()->ballsObject.Get();
  const auto* b = tpl ? tpl->GetComponent<BallController>() : nullptr;
  return b && !b->ballsType.empty() ? static_cast<int>(b->ballsType.size()) : 1 << 30;
}

// A long game of shots, strikes, purchases, continues and restarts, with a state line after
// each turn so the killer can tell how far a run got. Every line runs whatever is shown.
std::string PlayScript(uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto roll = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto controls = Controls();
  auto at = [&](const std::string& handler) {
    for (const auto& [h, p] : controls)
      if (h == handler) return "press " + F(p.x) + " " + F(p.y) + "\nrelease\n";
    return std::string();
  };
  std::string s = "start\n";
  for (int turn = 0; turn < 1500; ++turn) {
    const int a = roll(100);
    if (a < 70) {
      s += "shoot " + std::to_string(roll(5)) + "\n";
    } else if (a < 80) {
      s += at("PowerUpSelect") + "step 0.4\n";
      const float x = -2.4f + 1.2f * static_cast<float>(roll(5));
      const float y = 3.5f - 1.2f * static_cast<float>(roll(4));
      s += "press " + F(x) + " " + F(y) + "\nrelease\n";
    } else if (a < 84) {
      s += at("RestartGame");
    } else if (a < 90) {
      s += at(roll(2) ? "ByContinue" : "LooseGame");
    } else if (a < 95) {
      s += at("PowerUpSelect") + "step 0.5\n";
      s += at(roll(2) ? "ByX1Hummer" : roll(2) ? "ByX3Hummer" : "HummerBankMenuOff");
    } else {
      s += "press " + F(-2.f + 0.5f * static_cast<float>(roll(8))) + " -3\n";
      s += "drag " + F(-2.4f + 1.2f * static_cast<float>(roll(5))) + " -2\nrelease\n";
    }
    s += "settle\nstate\n";
  }
  return s;
}

void CopyStore(const std::string& from, const std::string& to) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to + suffix);
  if (!fs::exists(from)) return;
  fs::copy_file(from, to);
  if (fs::exists(from + "-wal")) fs::copy_file(from + "-wal", to + "-wal");
}

}  // namespace

int RunKill(const KillOptions& o) {
  const auto begin = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  fs::create_directories(o.dir);
  const std::string path = o.dir + "/prefs.db";
  const std::string snap = o.dir + "/before.db";
  const std::string scriptPath = o.dir + "/play.txt";
  for (const std::string& p : {path, snap})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p + suffix);
  const std::string script = PlayScript(o.seed);
  std::ofstream(scriptPath) << script;
  std::vector<std::string> lines;
  {
    std::istringstream in(script);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  const int valueLimit = BallValueLimit();
  std::mt19937_64 rng(o.seed * 31 + 7);
  auto roll = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  long kills = 0, failures = 0, resumed = 0, finished = 0, commitsSeen = 0;
  long stateLinesSeen = 0;
  for (long run = 0; run < o.kills && elapsed() < o.seconds; ++run) {
    CopyStore(path, snap);
    const uint64_t seed = o.seed * 100000 + static_cast<uint64_t>(run);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return static_cast<int>(++failures);
    const std::string errPath = o.dir + "/sim-stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
      const std::string seedText = std::to_string(seed);
      ::dup2(pipeFds[1], 1);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::close(pipeFds[0]);
      ::execl(o.sim.c_str(), o.sim.c_str(), "--seed", seedText.c_str(), "--prefs", path.c_str(),
              "--script", scriptPath.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // A random moment: after a few turns, then somewhere in the middle of the next.
    const int waitTurns = roll(9);
    long printed = 0;
    char buf[4096];
    while (printed < waitTurns) {
      const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;
      printed += std::count(buf, buf + n, '\n');
    }
    ::usleep(static_cast<useconds_t>(roll(30000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
      printed += std::count(buf, buf + n, '\n');
    ::close(pipeFds[0]);
    ++kills;
    stateLinesSeen += printed;
    const bool ranOut = WIFEXITED(status);
    if (ranOut && WEXITSTATUS(status) != 0) {
      std::ifstream e(errPath);
      std::cout << "soak kill: run " << run << " (seed " << seed << ") exited with "
                << WEXITSTATUS(status) << ": " << std::string(std::istreambuf_iterator<char>(e), {})
                << '\n';
      ++failures;
      continue;
    }
    finished += ranOut;

    std::string fault;
    KeySet after;
    {
      std::string log;
      auto store = SqlitePreferenceStore::Open(path, &log);  // also folds the log into the file
      if (!log.empty()) fault = "the store did not open as sound: " + log;
      after = store->All();
      const std::string board = store->GetString("currentLevelData", "");
      if (fault.empty() && store->HasKey("currentLevelData") &&
          !ParseBoardText(board, UserController::kRows - 1, valueLimit))
        fault = "the stored board does not parse: " + board;
      resumed += !board.empty();
    }

    // Replay the run from the copy as far as the state line after the last one printed.
    if (fault.empty()) {
      CopyStore(snap, o.dir + "/replay.db");
      auto replayStore = SqlitePreferenceStore::Open(o.dir + "/replay.db");
      RecordingStore recording(*replayStore);
      std::ostringstream out;
      std::vector<size_t> marks;  // commits made before each state line
      {
        ScriptRunner replay(recording, seed, out);
        for (const std::string& l : lines) {
          if (!replay.RunLine(l)) {
            fault = "the replay refused " + l + ": " + replay.Error();
            break;
          }
          if (l == "state") {
            marks.push_back(recording.commits.size() - 1);
            out.str("");
            if (static_cast<long>(marks.size()) > printed) break;
          }
        }
      }
      commitsSeen += static_cast<long>(recording.commits.size()) - 1;
      if (fault.empty() && static_cast<long>(marks.size()) < printed)
        fault = "the replay printed fewer state lines than the run";
      // Durable before the last printed line, and not past the line after it.
      const size_t from =
          printed == 0 || !fault.empty() ? 0 : marks[static_cast<size_t>(printed - 1)];
      const size_t to = ranOut || static_cast<long>(marks.size()) <= printed
                            ? recording.commits.size() - 1
                            : marks[static_cast<size_t>(printed)];
      bool whole = false, earlier = false;
      for (size_t k = 0; k < recording.commits.size(); ++k)
        if (recording.commits[k] == after) (k >= from && k <= to ? whole : earlier) = true;
      if (fault.empty() && !whole)
        fault = earlier ? "the store went back to an older commit (lost keys): " + Show(after)
                        : "the store holds keys no commit wrote (torn): " + Show(after);
    }
    if (fault.empty()) continue;
    ++failures;
    const std::string keep = o.dir + "/fail-" + std::to_string(run);
    fs::create_directories(keep);
    CopyStore(snap, keep + "/before.db");
    CopyStore(path, keep + "/after.db");
    fs::copy_file(scriptPath, keep + "/play.txt", fs::copy_options::overwrite_existing);
    std::cout << "soak kill: FAIL run " << run << ", killed after " << printed
              << " state lines: " << fault << "\n  reproduce: cp " << keep
              << "/before.db x.db && tumbleplink-sim --seed " << seed << " --prefs x.db --script "
              << keep << "/play.txt\n";
  }
  const double s = elapsed();
  std::cout << "soak kill: " << kills << " kills, " << failures << " failures (torn or lost keys), "
            << std::lround(static_cast<double>(kills) / std::max(s, 1e-9) * 100) / 100.0
            << " kills/s, " << s << " s\n"
            << "  killed after " << stateLinesSeen << " turns in all; " << finished
            << " runs ended before their kill; " << resumed << " stores held a board; "
            << commitsSeen << " commits replayed\n";
  return static_cast<int>(failures);
}

}  // namespace tp::soak
