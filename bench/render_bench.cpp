// The desktop renderer: one frame of a full board drawn at 1080 x 1920 into an offscreen
// target. Reported twice: the CPU time of the drawing thread, and that of the whole process
// (which includes a software rasteriser's worker threads when no GPU is there).
#include <benchmark/benchmark.h>

#include <sstream>

#include "apps/sim/Script.h"
#include "backends/sdl/SdlRenderer.h"
#include "board/BallController.h"
#include "board/UserController.h"

namespace {

void DrawFrames(benchmark::State& state, tp::SdlHeadless::Kind kind, bool playing) {
  tp::SdlHeadless headless(1080, 1920, kind);
  if (!headless.Ok()) {
    state.SkipWithError("no SDL renderer here");
    return;
  }
  tp::MemoryPreferenceStore prefs;
  std::ostringstream out;
  tp::ScriptRunner runner(prefs, 1, out);
  runner.RunLine("pref currentLevelData \"0;1;2;3;4;|4;0;1;2;3;|3;4;0;1;2;|2;3;4;0;|1;2;3;|\"");
  runner.RunLine("pref bestCount 4096");
  runner.RunLine("start");
  runner.Settle();
  tp::DrawList list;
  runner.game()->Draw(list);
  headless.Draw(list, runner.game()->scene().sprites());  // paints every sprite once
  int frame = 0;
  for (auto _ : state) {
    if (playing) {
      state.PauseTiming();
      // Keep the board moving: a shot every half second of frames, restarts when full.
      if (frame % 30 == 0) {
        auto* board = runner.game()->board();
        if (!board->isActiveBall) {
          if (board->GetLooseStatus(board->CurrentBall()->_ballValue)) board->RestartGame();
          runner.backend()->PointerDownAt(
              {-2.4f + 1.2f * static_cast<float>((frame / 30) % 5), -4.f});
          runner.backend()->PointerUpAt(
              {-2.4f + 1.2f * static_cast<float>((frame / 30) % 5), -4.f});
        }
      }
      runner.backend()->Frame();
      runner.game()->Draw(list);
      state.ResumeTiming();
    }
    headless.Draw(list, runner.game()->scene().sprites());
    ++frame;
  }
  state.SetLabel(headless.RendererName());
}

void BM_RenderAtRest(benchmark::State& s) {
  DrawFrames(s, tp::SdlHeadless::Kind::Auto, false);
}
void BM_RenderPlaying(benchmark::State& s) {
  DrawFrames(s, tp::SdlHeadless::Kind::Auto, true);
}
void BM_RenderPlayingSoftware(benchmark::State& s) {
  DrawFrames(s, tp::SdlHeadless::Kind::Software, true);
}
BENCHMARK(BM_RenderAtRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPlaying)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPlaying)
    ->Name("BM_RenderPlaying/process")
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPlayingSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
