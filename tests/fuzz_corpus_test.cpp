// The fuzz targets' seed corpora and findings, replayed in the normal test build: every
// file of tests/fuzz/corpus/<target>/ must pass its target's check (tests/fuzz/checks.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/checks.h"
#include "tests/fuzz/corpus.h"

namespace tp::testing {
namespace {

struct Target {
  const char* name;
  std::string (*check)(std::string_view);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryFileKeepsTheContract) {
  fuzz::ReplayCorpus(GetParam().name, GetParam().check);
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
