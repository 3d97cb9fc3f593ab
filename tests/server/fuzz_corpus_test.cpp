// The submission body's fuzz corpus (tests/fuzz/corpus/submit_body/), replayed in the
// normal build: every file keeps the contract of tests/fuzz/server_checks.h, and the seeds
// reach the code's player, not only the body's reader.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fuzz/corpus.h"
#include "tests/fuzz/request_checks.h"
#include "tests/fuzz/server_checks.h"

namespace tp::server::test {
namespace {

namespace fs = std::filesystem;

using fuzz::ReadAll;

TEST(SubmitBodyCorpus, EveryFileKeepsTheContract) {
  const fs::path dir = fuzz::CorpusDir("submit_body");
  fuzz::ReplayCorpus("submit_body", fuzz::CheckSubmitBody);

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

// The request path's corpus (tests/fuzz/corpus/request_path/), in order on one store: every
// file keeps the contract, and the rounds in it reach the store and its top list.
TEST(RequestPathCorpus, EveryFileKeepsTheContractAndItsRoundsReachTheTopList) {
  fuzz::ReplayCorpus("request_path", fuzz::CheckRequestPath);
  // In the files' order Bob sends the finished round first ("post_copy_of_another"), so
  // Ann's same round is the copy; his other round scores less and leaves his best.
  const Reply top = fuzz::request_detail::Shared().service->Top("2026-12-25", "10");
  ASSERT_EQ(top.status, 200) << top.body;
  EXPECT_NE(top.body.find("\"total\":1,\"entries\":[{\"rank\":1,\"name\":\"Bob\",\"score\":1554"),
            std::string::npos)
      << top.body;
}

}  // namespace
}  // namespace tp::server::test
