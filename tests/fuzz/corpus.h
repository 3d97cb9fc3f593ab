// The fuzz targets' seed corpora as the ordinary tests replay them: every file of
// tests/fuzz/corpus/<target>/, in name order, through the target's check.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tp::fuzz {

inline std::filesystem::path CorpusDir(const std::string& target) {
  return std::filesystem::path(TP_SOURCE_DIR) / "tests/fuzz/corpus" / target;
}

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each file keeps the check's contract (an empty answer); an empty corpus is a failure.
template <class Check>
void ReplayCorpus(const std::string& target, Check check) {
  const std::filesystem::path dir = CorpusDir(target);
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << dir;
  for (const auto& file : files) EXPECT_EQ(check(ReadAll(file)), "") << file.filename().string();
}

}  // namespace tp::fuzz
