// The seeded random-input test at scale. Every event is one line of the runner's own script
// language that plays one frame (a press, a drag, a release, a frame with no input) or a
// reload of the app, and the invariants are checked after it. The lines played are kept, so a
// failure leaves a script that the runner plays to the same fault.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/sim/Script.h"
#include "board/UserController.h"
#include "menus/MainMenuController.h"
#include "platform/share.h"
#include "platform/ui.h"
#include "tests/invariants.h"
#include "tests/soak/Checked.h"
#include "tests/soak/Soak.h"

namespace tp::soak {
namespace {

using Clock = std::chrono::steady_clock;

std::string Fixed(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  return buf;
}

// A fault's kind: its text with the numbers taken out, to tally faults of one cause.
std::string Kind(const std::string& fault) {
  std::string k;
  for (char c : fault) {
    const bool digit = (c >= '0' && c <= '9') || c == ';' || c == '|' || c == '-';
    if (!digit)
      k += c;
    else if (k.empty() || k.back() != '#')
      k += '#';
  }
  return k;
}

// The moves of one seeded player: presses, drags and releases anywhere at any moment, every
// shown control, the balls (struck in hammer mode) and now and then a restart of the app.
class Player {
 public:
  explicit Player(uint64_t seed) : rng_(seed * 0x9E3779B97F4A7C15ull + 17) {}

  std::string Next(Game& game, std::map<std::string, long>& pressed) {
    const int a = Roll(1000);
    if (a < 1) return "reload";
    // A paused player soon presses back again, so that pauses stay short.
    if (FailMenu::GameIsPaused && Roll(40) == 0) return "back";
    // An open share sheet is answered before long, in any of its ways.
    if (const ShareSheet* sheet = game.scene().services.share;
        sheet && sheet->Showing() && Roll(30) == 0) {
      static constexpr const char* kAnswers[] = {"share result Shared download",
                                                 "share result NotShared none",
                                                 "share result Unknown clipboard"};
      return kAnswers[Roll(static_cast<int>(std::size(kAnswers)))];
    }
    if (held_) {
      // A press on a control or a ball is most often a tap, let go where it was pressed.
      if (std::exchange(tap_, false) && a < 700) {
        held_ = false;
        return "release";
      }
      if (a < 350) return Drag(Uniform(-4.f, 4.f), Uniform(-7.f, 7.f));
      if (a < 600) {
        held_ = false;
        return "release";
      }
      return kIdle;
    }
    // A shown panel gets its buttons pressed more often, so that its choices get played.
    const Scene& scene = game.scene();
    const bool panel = game.board()->LossPanelShown() || scene.Find("HummerBankMenu") ||
                       scene.Find("RewardChoice") || scene.Find("RateUsMenu") ||
                       scene.Find("MainMenu") || scene.Find("AdVideoOverlay");
    if (a < 400) return panel && a < 150 ? Control(game, pressed) : kIdle;
    if (a < 480) return Press(Uniform(-4.f, 4.f), Uniform(-7.f, 7.f));
    if (a < 600) return Press(Uniform(-3.f, 3.f), Uniform(-4.5f, 3.4f));
    if (a < 780) return Press(-2.4f + 1.2f * static_cast<float>(Roll(5)), -4.f);
    if (a < 870) return Control(game, pressed);
    if (a < 990) {
      // A ball of the board where it is now: in hammer mode, a strike.
      UserController& b = *game.board();
      const int i = Roll(UserController::kColumns);
      if (b.balls[i].empty()) return kIdle;
      const GameObject* o =
          b.balls[i][static_cast<size_t>(Roll(static_cast<int>(b.balls[i].size())))].Get();
      if (!o) return kIdle;
      tap_ = true;
      return Press(o->Position().x, o->Position().y);
    }
    if (a < 997) {
      // The outside world: the video client's events in any order, the back key, and the app
      // going away and coming back at any moment (mid-chain, mid-celebration, twice over).
      static constexpr const char* kOutside[] = {
          "ad available true", "ad available false", "ad watch", "ad close", "back",
          "ad available true", "pause true", "pause false"};
      return kOutside[Roll(static_cast<int>(std::size(kOutside)))];
    }
    return "release";  // a release with nothing held
  }

  // Players of three kinds: new ones (the store's defaults), ones back with a wallet of
  // their own, and savers with a large one who never choose to buy a hammer, so that their
  // coins are there for continues.
  std::vector<std::string> Opening() {
    std::vector<std::string> lines;
    const int kind = Roll(3);
    if (kind > 0) {
      const int coins = kind == 1 ? 250 + Roll(1751) : 5000 + Roll(25001);
      lines.push_back("pref CoinCount " + std::to_string(coins));
      lines.push_back("pref HummerCount " + std::to_string(Roll(6)));
    }
    saver_ = kind == 2;
    lines.push_back("start");
    return lines;
  }

  void Reloaded() { held_ = tap_ = false; }

 private:
  static constexpr const char* kIdle = "step 0.0167";  // one frame of 1/60 s

  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  std::string Press(float x, float y) {
    held_ = true;
    return "press " + Fixed(x) + " " + Fixed(y);
  }
  // A shown control, pressed at its centre; the restart and the home button rarely, so that
  // rounds get long enough to be lost.
  std::string Control(Game& game, std::map<std::string, long>& pressed) {
    std::vector<std::pair<std::string, Vec2>> controls;
    game.scene().ForEachObject([&](GameObject& o) {
      auto* b = o.GetComponent<Button>();
      if (!b || !IsShownUi(o)) return;
      if ((b->handler == "RestartGame" || b->handler == "HomeButtonClick") && Roll(40) != 0) return;
      if (saver_ && (b->handler == "ByX1Hummer" || b->handler == "ByX3Hummer")) return;
      // The player's checks follow the endless round's figures; the daily round has its own
      // tests (tests/daily_test.cpp).
      if (b->handler == "DailyButtonClick") return;
      const Vec2 c = o.GetComponent<RectTransform>()->ScreenRect().Center();
      const Vec3 w = game.scene().camera.ScreenToWorldPoint({c.x, c.y, 0});
      controls.push_back({b->handler, {w.x, w.y}});
    });
    if (controls.empty()) return kIdle;
    const auto& [handler, at] =
        controls[static_cast<size_t>(Roll(static_cast<int>(controls.size())))];
    ++pressed[handler];
    tap_ = true;
    return Press(at.x, at.y);
  }
  std::string Drag(float x, float y) { return "drag " + Fixed(x) + " " + Fixed(y); }

  std::mt19937_64 rng_;
  bool held_ = false;
  bool tap_ = false;
  bool saver_ = false;
};

struct Tally {
  long events = 0;
  long seeds = 0;
  long failures = 0;
  long reloads = 0;
  long shots = 0;
  long strikes = 0;
  long purchases = 0;
  long continues = 0;
  long losses = 0;
  long celebrations = 0;
  long videoRewards = 0;
  std::map<std::string, long> pressed;
  std::map<std::string, long> kinds;
};

void Count(const std::vector<std::string>& events, Tally& t) {
  for (const std::string& call : events) {
    t.shots += call == "sound:ShootPlay";
    t.strikes += call == "sound:HummerCrashSoundPlay";
    t.purchases += call == "sound:BuyItemSoundPlay";
    t.celebrations += call == "win:WinAnimationStart";
    t.videoRewards += call.rfind("ads:reward:", 0) == 0;
  }
}

std::string WriteScript(const RandomOptions& o, uint64_t seed, long event, const std::string& fault,
                        const std::vector<std::string>& lines) {
  const std::string path = o.outDir + "/soak-random-seed" + std::to_string(seed) + ".txt";
  std::ofstream f(path);
  f << "# tp_soak random, seed " << seed << ": at line " << lines.size() + 3 << " (event " << event
    << "): " << fault << "\n";
  f << "# tumbleplink-sim --seed " << seed << " --script " << path << "\n";
  f << "# tp_soak replay --seed " << seed << " --script " << path << "\n";
  for (const std::string& l : lines) f << l << '\n';
  return path;
}

}  // namespace

int Replay(uint64_t seed, const std::string& scriptPath, bool verbose) {
  std::ifstream in(scriptPath);
  if (!in) {
    std::cerr << "tp_soak replay: cannot read " << scriptPath << '\n';
    return 2;
  }
  Checked c(seed);
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    const bool blank = line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#';
    if (blank) continue;
    const std::string fault = c.Play(line, number);
    if (c.refused) {
      std::cerr << "line " << number << ": " << c.runner.Error() << '\n';
      return 2;
    }
    if (!fault.empty()) {
      std::cout << "replay: line " << number << ": " << fault << '\n';
      if (verbose) std::cout << "state at the fault: " << c.runner.StateJson() << '\n';
      return 1;
    }
  }
  std::cout << "replay: " << number << " lines, no fault\n";
  return 0;
}

int RunRandom(const RandomOptions& o) {
  const auto begin = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
  const long seedCount = static_cast<long>(o.lastSeed - o.firstSeed + 1);
  const long perSeed =
      o.perSeed > 0 ? o.perSeed : std::max<long>(1, (o.events + seedCount - 1) / seedCount);
  Tally t;
  for (uint64_t seed = o.firstSeed; seed <= o.lastSeed; ++seed) {
    if (t.events >= o.events || elapsed() >= o.seconds) break;
    ++t.seeds;
    Checked c(seed);
    Player player(seed);
    std::vector<std::string> lines = player.Opening();
    std::string fault;
    // Lines are numbered as in the script a failure writes, after its three lines of comments.
    for (size_t k = 0; k < lines.size() && fault.empty(); ++k)
      fault = c.Play(lines[k], static_cast<long>(k) + 4);
    bool lost = false;
    long event = 0;
    while (fault.empty() && event < perSeed && t.events < o.events) {
      if ((event & 255) == 0 && elapsed() >= o.seconds) break;
      const std::string line = player.Next(*c.runner.game(), t.pressed);
      if (line == "reload") {
        player.Reloaded();
        ++t.reloads;
      }
      lines.push_back(line);
      ++event;
      ++t.events;
      fault = c.Play(line, static_cast<long>(lines.size()) + 3);
      Game& game = *c.runner.game();
      const long bought = t.purchases;
      Count(c.events, t);
      t.continues += lost && t.purchases > bought;  // coins spent under the loss panel
      const bool shown = game.board()->LossPanelShown();
      t.losses += shown && !lost;
      lost = shown;
    }
    if (fault.empty()) continue;
    ++t.failures;
    ++t.kinds[Kind(fault)];
    const std::string path = WriteScript(o, seed, event, fault, lines);
    // The script must bring the same fault back on a fresh game.
    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    const int again = Replay(seed, path, false);
    std::cout.rdbuf(old);
    std::cout << "soak random: FAIL seed " << seed << ", event " << event << ": " << fault << "\n"
              << "  script " << path << ", " << lines.size() << " lines, "
              << (again == 1 ? "replayed to the same: " + quiet.str()
                             : std::string("does not replay to the fault\n"))
              << "  tumbleplink-sim --seed " << seed << " --script " << path << "\n";
  }
  const double s = elapsed();
  std::cout << "soak random: " << t.events << " events over " << t.seeds << " seeds, " << t.failures
            << " failures, " << std::lround(static_cast<double>(t.events) / std::max(s, 1e-9))
            << " events/s, " << s << " s\n";
  std::cout << "  played: " << t.shots << " shots, " << t.strikes << " strikes, " << t.losses
            << " losses, " << t.continues << " continues and " << t.purchases - t.continues
            << " other purchases, " << t.celebrations << " levels completed, " << t.videoRewards
            << " video rewards, " << t.reloads << " reloads; presses:";
  for (const auto& [handler, n] : t.pressed) std::cout << ' ' << handler << ' ' << n;
  std::cout << '\n';
  for (const auto& [kind, n] : t.kinds) std::cout << "  fault " << n << "x: " << kind << '\n';
  return static_cast<int>(t.failures);
}

}  // namespace tp::soak
