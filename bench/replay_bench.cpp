// Benchmarks of the replay codes: reading a daily round's code of 100 shots and checking each
// action by the rules (what a link's code costs before it is watched, and what a daily
// result's check costs), and playing it through the headless scene as the watch does.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "apps/sim/Script.h"
#include "board/Replay.h"
#include "board/Rules.h"
#include "platform/prefs.h"

namespace {

constexpr size_t kShots = 100;

// A daily round of 100 shots that is not lost before its end: the first day from 2026-12-25
// on that a plain player takes so far (a shot under a column whose lowest ball it merges with,
// else under the column with most room).
std::string DailyCode() {
  for (int day = 20812;; ++day) {
    tp::replay::DailyDeal deal(day);
    tp::replay::Tape tape(deal.Start());
    while (tape.round().actions.size() < kShots && !tape.standing().lost) {
      const tp::replay::Standing& s = tape.standing();
      int best = -1, bestRoom = -1;
      for (int c = 0; c < tp::rules::kColumns; ++c) {
        if (tp::rules::ShotRefused(s.columns, c, s.shooter)) continue;
        const auto& column = s.columns[static_cast<size_t>(c)];
        const int room = column.empty() || column.back() != s.shooter
                             ? tp::rules::kRestRows - static_cast<int>(column.size())
                             : tp::rules::kSlots;
        if (room > bestRoom) best = c, bestRoom = room;
      }
      tape.Apply(tp::replay::Action::Shot(best, deal.Next(s.shots)));
    }
    if (tape.round().actions.size() == kShots) return tape.Code();
  }
}

const std::string& Code() {
  static const std::string code = DailyCode();
  return code;
}

void BM_ReplayReadDaily100Shots(benchmark::State& state) {
  const std::string& code = Code();
  for (auto _ : state) {
    tp::replay::ReadResult read = tp::replay::Read(code);
    if (!read) {
      state.SkipWithError(("the code is refused: " + read.error).c_str());
      return;
    }
    benchmark::DoNotOptimize(read.end.score);
  }
  state.counters["codes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["actions"] = static_cast<double>(kShots);
}
BENCHMARK(BM_ReplayReadDaily100Shots);

void BM_ReplayPlayDaily100ShotsOnTheScene(benchmark::State& state) {
  const std::string& code = Code();
  for (auto _ : state) {
    tp::MemoryPreferenceStore prefs;
    std::ostringstream out;
    tp::ScriptRunner runner(prefs, 1, out);
    if (!runner.RunLine("start") || !runner.PlayReplay(code)) {
      state.SkipWithError(("the code did not play: " + runner.Error()).c_str());
      return;
    }
  }
  state.counters["codes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["shots/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kShots),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayPlayDaily100ShotsOnTheScene)->Unit(benchmark::kMillisecond);

}  // namespace
