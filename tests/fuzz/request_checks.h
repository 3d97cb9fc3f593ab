// What must hold for any request the score server's service is sent (server/Service.h), the
// whole path apart from the socket: the header's token, the date and limit of the reads,
// the body, and the code in it played by the rules, on a real SQLite store. An input is
// lines: the route ("POST", "TOP" or "ME"; anything else is a POST), the X-Player-Token
// header's value ("-" for none), the date (and for TOP a limit after a space, "-" for none),
// then the body. Returns what broke, or an empty string; the fuzz target request_path
// aborts on a non-empty answer and the server's tests replay tests/fuzz/corpus/request_path/.
// The service's clock stands at 2026-12-25 12:00 UTC, the day of the corpus's codes, and
// its limits are out of reach, so that a flood of inputs reaches the store.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/Replay.h"
#include "platform/json.h"
#include "server/Service.h"
#include "server/Store.h"

namespace tp::fuzz {

namespace request_detail {

struct Harness {
  Harness() {
    dir = std::filesystem::temp_directory_path() /
          ("tp-request-path-" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "scores.db");
    store = server::OpenSqliteStore((dir / "scores.db").string());
    server::ServiceOptions options;
    options.workers = 1;
    options.perToken = {1e12, 1e12};
    options.perAddress = {1e12, 1e12};
    options.clockMs = [] { return int64_t{1798200000000}; };  // 2026-12-25 12:00 UTC
    service = std::make_unique<server::Service>(*store, options);
  }
  ~Harness() {
    service.reset();
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  std::unique_ptr<server::ScoreStore> store;
  std::unique_ptr<server::Service> service;
};

inline Harness& Shared() {
  static Harness h;
  return h;
}

inline std::string_view Line(std::string_view& rest) {
  const size_t nl = rest.find('\n');
  const std::string_view line = rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

inline std::optional<std::string> Given(std::string_view v) {
  if (v == "-") return std::nullopt;
  return std::string(v);
}

inline const json::Value* Field(const std::vector<json::Member>& members, std::string_view name) {
  for (const json::Member& m : members)
    if (m.name == name) return &m.value;
  return nullptr;
}

}  // namespace request_detail

inline std::string CheckRequestPath(std::string_view input) {
  using namespace request_detail;
  Harness& h = Shared();
  std::string_view rest = input;
  const std::string_view route = Line(rest);
  const std::optional<std::string> token = Given(Line(rest));
  std::string_view dateLine = Line(rest);
  const std::string_view body = rest;

  const int64_t rowsBefore = h.store->Rows();
  server::Reply reply;
  const bool post = route != "TOP" && route != "ME";
  if (route == "TOP") {
    const size_t space = dateLine.find(' ');
    const std::string_view date = dateLine.substr(0, space);
    const std::optional<std::string> limit =
        space == std::string_view::npos ? std::nullopt : Given(dateLine.substr(space + 1));
    reply = h.service->Top(date, limit);
  } else if (route == "ME") {
    reply = h.service->Me(dateLine, token);
  } else {
    reply = h.service->Submit(body, token);
  }
  const int64_t rowsAfter = h.store->Rows();

  switch (reply.status) {
    case 200: case 400: case 404: case 422: case 429: case 503: break;
    default: return "status " + std::to_string(reply.status);
  }
  const auto members = json::ParseObject(reply.body);
  if (!members) return "an answer that is no JSON object: " + reply.body;
  if (reply.status != 200) {
    const json::Value* error = Field(*members, "error");
    if (members->size() != 1 || !error || !error->IsText() || error->text.empty())
      return "an error answer without its one error text: " + reply.body;
    if (rowsAfter != rowsBefore) return "a refused request changed the store";
    return {};
  }
  if (!post) {
    if (rowsAfter != rowsBefore) return "a read changed the store";
    return {};
  }
  // A round taken: recorded at most once (its submission, and a best made or raised), with
  // the score its code makes by the rules.
  if (rowsAfter < rowsBefore || rowsAfter > rowsBefore + 2) return "a round taken changed the store by " + std::to_string(rowsAfter - rowsBefore) + " rows";
  const auto sent = json::ParseObject(body);
  const json::Value* code = sent ? Field(*sent, "replay") : nullptr;
  if (!code || !code->IsText()) return "a round taken from a body without its code";
  const replay::ReadResult read = replay::Read(code->text);
  if (!read) return "a round taken whose code the reader refuses: " + read.error;
  const json::Value* score = Field(*members, "score");
  if (!score || score->kind != json::Value::Kind::Number ||
      score->number != static_cast<double>(read.end.score))
    return "a round taken with another score than its code's: " + reply.body;
  return {};
}

}  // namespace tp::fuzz
