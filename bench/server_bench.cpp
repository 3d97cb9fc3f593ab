// The score server's verification of one submission: a 100-shot daily code read strictly and
// played by the rules (replay::Read, which checks every draw against the day's deal), and
// the code written back from the round read, which is what the server ranks and compares.
// This is the work of one verification worker per round sent.
#include <benchmark/benchmark.h>

#include <string>

#include "board/Replay.h"

namespace {

// A daily round kept going for `shots` shots: each shot goes where it leaves the fewest
// balls on the board (one shot ahead), as a careful player would; empty when it is lost
// before.
std::string LongDailyCode(int day, size_t shots) {
  tp::replay::DailyDeal deal(day);
  tp::replay::Tape tape(deal.Start());
  while (tape.standing().shots < shots) {
    const int next = deal.Next(tape.standing().shots);
    int best = -1;
    size_t fewest = SIZE_MAX;
    for (int c = 0; c < tp::rules::kColumns; ++c) {
      tp::replay::Tape trial = tape;
      if (!trial.Apply(tp::replay::Action::Shot(c, next)).empty() || trial.standing().lost)
        continue;
      size_t balls = 0;
      for (const auto& column : trial.standing().columns) balls += column.size();
      if (balls < fewest) {
        fewest = balls;
        best = c;
      }
    }
    if (best < 0) return {};
    tape.Apply(tp::replay::Action::Shot(best, next));
  }
  return tape.Code();
}

void BM_VerifyDailyCode100Shots(benchmark::State& state) {
  std::string code;
  for (int day = 20812; code.empty() && day < 20812 + 50; ++day) code = LongDailyCode(day, 100);
  if (code.empty()) {
    state.SkipWithError("no day's round lasted 100 shots");
    return;
  }
  int64_t score = 0;
  for (auto _ : state) {
    const auto read = tp::replay::Read(code);
    if (!read) {
      state.SkipWithError(read.error.c_str());
      return;
    }
    std::string written = tp::replay::Write(*read.round);
    benchmark::DoNotOptimize(written);
    score = read.end.score;
  }
  state.counters["shots"] = 100;
  state.counters["score"] = static_cast<double>(score);
  state.counters["code_chars"] = static_cast<double>(code.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VerifyDailyCode100Shots);

}  // namespace
