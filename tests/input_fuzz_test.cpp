// Random presses, drags, releases and restarts at any moment of play (during a flight,
// during a chain, outside the board) must never crash, break the columns or leave the store
// behind the game. The invariants (tests/invariants.h) are checked after every frame.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "apps/sim/Script.h"
#include "board/UserController.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "tests/invariants.h"

namespace tp::testing {
namespace {

TEST(InputFuzz, RandomPointerInputNeverBreaksTheColumns) {
  int strikes = 0;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    MemoryPreferenceStore memory;
    ScriptRunner* playing = nullptr;
    CheckingStore prefs(memory, [&] { return playing ? playing->game() : nullptr; });
    std::ostringstream out;
    ScriptRunner runner(prefs, seed, out);
    playing = &runner;
    ASSERT_TRUE(runner.RunLine("start"));
    Game& game = *runner.game();
    std::mt19937 rng(static_cast<uint32_t>(seed * 7919));
    std::uniform_real_distribution<float> x(-4.f, 4.f), y(-7.f, 7.f);
    std::uniform_int_distribution<int> action(0, 99);
    bool held = false;
    int shots = 0;
    for (int frame = 0; frame < 6000; ++frame) {
      const int a = action(rng);
      const Vec2 p{x(rng), y(rng)};
      if (a < 6 && !held) {
        runner.backend()->PointerDownAt(p);
        held = true;
      } else if (a < 30 && held) {
        runner.backend()->PointerMoveTo(p);
      } else if (a < 40 && held) {
        runner.backend()->PointerUpAt(p);
        held = false;
        ++shots;
      } else if (a >= 40 && a < 44 && !held) {
        // Any shown control (restart, hammer, the panels' buttons), pressed at its centre
        // through the same routing as a finger; the restart more rarely, so rounds get long.
        std::vector<Vec2> controls;
        game.scene().ForEachObject([&](GameObject& o) {
          auto* btn = o.GetComponent<Button>();
          if (!btn || !IsShownUi(o)) return;
          if (btn->handler == "RestartGame" && frame % 5 != 0) return;
          controls.push_back(o.GetComponent<RectTransform>()->ScreenRect().Center());
        });
        if (!controls.empty()) {
          const Vec2 c = controls[static_cast<size_t>(a + frame) % controls.size()];
          game.scene().PointerDown(c);
          game.scene().PointerUp(c);
        }
      } else if (a >= 44 && a < 48 && !held) {
        // A ball of the board, where it is now (a strike in hammer mode).
        UserController& b = *game.board();
        const int i = frame % 5;
        if (!b.balls[i].empty()) {
          const GameObject* o = b.balls[i][static_cast<size_t>(a) % b.balls[i].size()].Get();
          if (o) {
            runner.backend()->PointerDownAt({o->Position().x, o->Position().y});
            runner.backend()->PointerUpAt({o->Position().x, o->Position().y});
          }
        }
      } else if (a == 48) {
        // A shot straight down the middle of a column, to fill the board faster.
        const float cx = -2.4f + 1.2f * static_cast<float>(frame % 5);
        runner.backend()->PointerDownAt({cx, -4.f});
        runner.backend()->PointerUpAt({cx, -4.f});
        held = false;
      }
      runner.backend()->Frame();
      std::string broken = prefs.TakeFault();
      if (broken.empty()) broken = BrokenAfterFrame(game, memory);
      ASSERT_TRUE(broken.empty()) << "seed " << seed << ", frame " << frame << ": " << broken;
    }
    EXPECT_GT(shots, 50) << "the fuzz should really play";
    EXPECT_GE(game.data()->GetHummerCount(), 0);
    for (const std::string& call : game.calls().Take())
      strikes += call == "sound:HummerCrashSoundPlay";
  }
  EXPECT_GT(strikes, 10) << "the fuzz should strike with the hammer too";
}

}  // namespace
}  // namespace tp::testing
