// The fuzz targets' seed corpora and findings, replayed in the normal test build: every
// file of tests/fuzz/corpus/<target>/ must pass its target's check (tests/fuzz/checks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/checks.h"

namespace tp::testing {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryFileKeepsTheContract) {
  const fs::path dir = fs::path(TP_SOURCE_DIR) / "tests/fuzz/corpus" / GetParam().name;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const fs::path& file : files) {
    std::ifstream f(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(f), {});
    EXPECT_EQ(GetParam().check(bytes), "") << file.filename().string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"board_text", fuzz::CheckBoardText},
                                           Target{"saved_game", fuzz::CheckSavedGame},
                                           Target{"store_file", fuzz::CheckStoreFile},
                                           Target{"store_wal", fuzz::CheckStoreWal},
                                           Target{"script_lines", fuzz::CheckScriptLines},
                                           Target{"replay_code", fuzz::CheckReplayCode}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tp::testing
