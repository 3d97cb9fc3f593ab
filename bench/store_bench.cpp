// The board save on the desktop store: the three writes of one save (board text, shooter
// ball, score), committed together, on a SQLite file. Reports the median and the 99th
// percentile of one save and of one write (a save's time over its three writes).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "backends/store/SqlitePreferenceStore.h"

namespace {

void BM_BoardSaveOnDesktopStore(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tp-store-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto store = tp::SqlitePreferenceStore::Open((dir / "prefs.db").string());
  std::vector<double> saves;
  int i = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    store->BeginBatch();
    store->SetString("currentLevelData",
                     i % 2 ? "3;1;0;2;|0;4;|2;4;1;3;0;|1;|4;2;|" : "3;1;|0;|2;4;1;||4;|");
    store->SetInt("currentBallValue", i % 5);
    store->SetInt("count", i * 8);
    store->EndBatch();
    saves.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    ++i;
  }
  std::sort(saves.begin(), saves.end());
  auto at = [&](double q) {
    return saves[std::min(saves.size() - 1, static_cast<size_t>(q * saves.size()))];
  };
  state.counters["save_median_us"] = at(0.5);
  state.counters["save_p99_us"] = at(0.99);
  state.counters["write_median_us"] = at(0.5) / 3;
  state.counters["write_p99_us"] = at(0.99) / 3;
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_BoardSaveOnDesktopStore)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The same save while another process holds the file's write lock: the game keeps the
// values and goes on at once instead of waiting for the lock.
void BM_BoardSaveWhileTheFileIsLockedElsewhere(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("tp-store-lock-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "prefs.db").string();
  auto store = tp::SqlitePreferenceStore::Open(path, nullptr, [](const std::string&) {});
  store->SetInt("count", 0);
  sqlite3* other = nullptr;
  sqlite3_open(path.c_str(), &other);
  sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  int i = 0;
  for (auto _ : state) {
    store->BeginBatch();
    store->SetString("currentLevelData", i % 2 ? "3;1;0;2;|0;4;|2;4;1;3;0;|1;|4;2;|" : "3;|");
    store->SetInt("currentBallValue", i % 5);
    store->SetInt("count", i * 8);
    store->EndBatch();
    ++i;
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_BoardSaveWhileTheFileIsLockedElsewhere)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
