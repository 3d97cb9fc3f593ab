// Benchmarks of the headless game: shots resolved per CPU second (each shot steps the real
// frames of its chain, the draw list included), and the CPU time of one frame at rest and
// during a chain.
#include <benchmark/benchmark.h>

#include <sstream>

#include "apps/sim/Script.h"
#include "board/BallController.h"
#include "board/UserController.h"
#include "effects/WinAnimationManager.h"
#include "platform/prefs.h"
#include "progress/DataManagerController.h"

namespace {

// A fixed sequence of next-ball values, so every run plays the same game.
constexpr int kValues[] = {0, 1, 2, 0, 3, 1, 4, 2, 0, 0, 1, 3, 2, 2, 4, 1, 0, 3, 1, 2};

void QueueValues(tp::Scene& scene, int count) {
  for (int i = 0; i < count; ++i) scene.random.Queue(kValues[i % std::size(kValues)]);
}

// Each iteration plays the same 400 shots from a new game, so every run measures the same
// work. What holds the board is answered as a player would: a lost round is given up, and a
// full level bar's celebration, which waits at its choice, is collected (the plain reward:
// no video is available here), then every tenth level's rate-us prompt is put off. Playing
// through keeps the level-ups in the measured play, where starting on a level that no shot
// reaches would leave them out.
void BM_ShotsResolved(benchmark::State& state) {
  constexpr int kShots = 400;
  // Presses in a row the board may refuse (each a full column) before the run is stuck:
  // the benchmark then fails instead of pressing for ever.
  constexpr int kRefusalsAllowed = 100;
  int64_t shots = 0, frames = 0;
  int level = 0;
  for (auto _ : state) {
    tp::MemoryPreferenceStore prefs;
    std::ostringstream out;
    tp::ScriptRunner runner(prefs, 1, out);
    runner.RunLine("start");
    tp::Game& game = *runner.game();
    tp::UserController& board = *game.board();
    const tp::GameObject* winObject = game.scene().Find("WinAnimationManager");
    const auto* win = winObject ? winObject->GetComponent<tp::WinAnimationManager>() : nullptr;
    int column = 0;
    int refused = 0;
    for (int played = 0; played < kShots;) {
      if (board.LossPanelShown()) {
        board.LooseGame();
        runner.Settle();
      }
      if (win && win->Phase() == "choice") {
        if (!runner.RunLine("tap CoinUpAnimation") || !runner.Settle()) {
          state.SkipWithError(("collecting the level's reward failed: " + runner.Error()).c_str());
          return;
        }
        if (game.scene().Find("RateUsMenu") && (!runner.RunLine("tap Later") || !runner.Settle())) {
          state.SkipWithError(("putting the rating off failed: " + runner.Error()).c_str());
          return;
        }
      }
      if (refused >= kRefusalsAllowed) {
        state.SkipWithError("the board took no shot in a hundred presses");
        return;
      }
      QueueValues(game.scene(), 1);  // the value of the next ball this shot makes
      column = (column + 3) % 5;
      const float x = board.ballPos[column][0].x;
      runner.backend()->PointerDownAt({x, -4.f});
      runner.backend()->PointerUpAt({x, -4.f});
      runner.backend()->Frame();
      ++frames;
      if (!board.isActiveBall) {  // a full column refused it: not a shot
        ++refused;
        continue;
      }
      refused = 0;
      // Step the shot's frames until the next ball waits and the board is at rest.
      while (board.isActiveBall || !game.Settled()) {
        runner.backend()->Frame();
        ++frames;
      }
      ++played;
      ++shots;
    }
    level = game.data()->GetLevelId();
  }
  state.SetItemsProcessed(shots);
  state.counters["level_reached"] = level;
  state.counters["frames_per_shot"] =
      benchmark::Counter(static_cast<double>(frames) / std::max<int64_t>(shots, 1));
}
BENCHMARK(BM_ShotsResolved)->Unit(benchmark::kMillisecond);

// One frame (update and draw list) of a board of 20 balls waiting for the player.
void BM_FrameAtRest(benchmark::State& state) {
  tp::MemoryPreferenceStore prefs;
  std::ostringstream out;
  tp::ScriptRunner runner(prefs, 1, out);
  runner.RunLine("pref currentLevelData \"0;1;2;3;|4;0;1;2;|3;4;0;1;|2;3;4;0;|1;2;3;4;|\"");
  runner.RunLine("pref bestCount 100");
  runner.RunLine("start");
  runner.Settle();
  for (auto _ : state) runner.backend()->Frame();
}
BENCHMARK(BM_FrameAtRest)->Unit(benchmark::kMicrosecond);

// One frame during a chain: a shot that sets off two merges, stepped frame by frame.
void BM_FrameDuringChain(benchmark::State& state) {
  tp::MemoryPreferenceStore prefs;
  std::ostringstream out;
  tp::ScriptRunner runner(prefs, 1, out);
  runner.RunLine("pref currentLevelData \"2;1;|0;3;|1;2;|4;|0;|\"");
  runner.RunLine("pref currentBallValue 2");
  runner.RunLine("pref bestCount 100");
  runner.RunLine("start");
  int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tp::UserController& board = *runner.game()->board();
    if (!board.isActiveBall) {
      // Start the chain again: the same board and shooter ball, loaded as a resumed game.
      runner.game()->calls().Take();
      prefs.SetString("currentLevelData", "2;1;|0;3;|1;2;|4;|0;|");
      prefs.SetInt("currentBallValue", 2);
      for (auto& column : board.balls) {
        for (auto& b : column) runner.game()->scene().Destroy(b);
        column.clear();
      }
      runner.game()->scene().Destroy(board.currentBall);
      board.LoadLevel();
      runner.backend()->Frame();
      runner.backend()->PointerDownAt({0, -4.f});
      runner.backend()->PointerUpAt({0, -4.f});
    }
    state.ResumeTiming();
    runner.backend()->Frame();
    ++frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_FrameDuringChain)->Unit(benchmark::kMicrosecond);

}  // namespace
