// The submission body's fuzz corpus (tests/fuzz/corpus/submit_body/), replayed in the
// normal build: every file keeps the contract of tests/fuzz/server_checks.h, and the seeds
// reach the code's player, not only the body's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/server_checks.h"

namespace tp::server::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(SubmitBodyCorpus, EveryFileKeepsTheContract) {
  const fs::path dir = fs::path(TP_SOURCE_DIR) / "tests/fuzz/corpus/submit_body";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const fs::path& file : files)
    EXPECT_EQ(fuzz::CheckSubmitBody(ReadAll(file)), "") << file.filename().string();

  std::string error;
  const auto body = ReadSubmitBody(ReadAll(dir / "daily_40_shots"), error);
  ASSERT_TRUE(body) << error;
  const auto read = replay::Read(body->replay);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.round->kind, replay::Kind::Daily);
  EXPECT_EQ(read.end.score, 556);
  const auto trimmed = ReadSubmitBody(ReadAll(dir / "daily_no_shot"), error);
  ASSERT_TRUE(trimmed) << error;
  EXPECT_EQ(trimmed->name, "Ann B-2_");
}

}  // namespace
}  // namespace tp::server::test
