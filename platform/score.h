// The score server's client: the game's requests to the daily board's server and the answers
// that come back later, on the game's thread.
//
// A request is handed over with Send and never answered inside it: the answer arrives in a
// later Poll, called by the game once a frame. Status 0 stands for no answer at all (no
// connection, a timeout, an address that cannot be reached).
//   the desktop: libcurl on a worker thread (backends/desktop/CurlScoreClient)
//   the page: fetch (backends/web/WebScoreClient)
//   the runner and the tests: ScriptedScoreClient, whose requests the script answers
// The server's address is the setting scoreServer (platform/config.h); without it no client
// is made and nothing is sent.
// Dependencies: the standard library only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tp {

struct ScoreRequest {
  uint64_t id = 0;     // given by the client when sent
  std::string method;  // "GET" or "POST"
  std::string path;    // from the server's root: "/v1/scores"
  std::string body;    // JSON, POST only
  std::string token;   // the X-Player-Token header; none when empty
};

struct ScoreAnswer {
  uint64_t id = 0;
  int status = 0;  // the HTTP status; 0: no answer came
  std::string body;
  // The Retry-After header's seconds, when it held a whole number.
  std::optional<int> retryAfter;
};

class ScoreClient {
 public:
  virtual ~ScoreClient() = default;
  // Hands a request over; its id, for the answer that comes later.
  virtual uint64_t Send(ScoreRequest request) = 0;
  // The answers that have come since the last Poll, in the order they came.
  virtual std::vector<ScoreAnswer> Poll() = 0;
};

// The server's address as a client may use it: the setting without a trailing slash; none
// when it is not an http or https address (its check in platform/config).
std::optional<std::string> ScoreServerBase(std::string_view setting);

// Whether a header's text is a Retry-After of whole seconds ("120"); a date is ignored.
std::optional<int> ParseRetryAfter(std::string_view text);

// Nothing goes out: the script sees each request and answers it (Answer), or drops them all
// (Forget, as a page that closes).
class ScriptedScoreClient : public ScoreClient {
 public:
  uint64_t Send(ScoreRequest request) override;
  std::vector<ScoreAnswer> Poll() override;

  const std::vector<ScoreRequest>& Waiting() const { return waiting_; }
  // Answers the oldest waiting request (or the one with this id); false when none waits.
  bool Answer(int status, std::string body, std::optional<int> retryAfter = std::nullopt,
              std::optional<uint64_t> id = std::nullopt);
  void Forget() { waiting_.clear(); }
  // Every request handed over so far, answered or not.
  const std::vector<ScoreRequest>& Sent() const { return sent_; }

 private:
  uint64_t nextId_ = 1;
  std::vector<ScoreRequest> waiting_;
  std::vector<ScoreRequest> sent_;
  std::vector<ScoreAnswer> answered_;
};

}  // namespace tp
