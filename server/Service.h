// The score server's requests, apart from HTTP: a submission is read, its round played by
// the rules on the verification pool and recorded; the top list and a player's standing
// are read back. Rate limits (per token and per address), the pool's queue bound and the
// counters /metrics shows live here too. The clock is the caller's, so that tests can set
// the day.
// Dependencies: server/Store.h, board/Replay.h, Boost.Asio's thread pool and the standard
// library.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Store.h"

namespace boost::asio {
class thread_pool;
}

namespace tp::server {

inline constexpr size_t kQueuePerWorker = 16;

// A bucket of burst requests that refills at perMinute a minute.
struct Rate {
  double burst = 10;
  double perMinute = 10;
};

struct ServiceOptions {
  int workers = 2;        // verification threads
  // Rounds waiting or being played at most (0: kQueuePerWorker a worker). Each waits on a
  // connection thread of its own, so the HTTP side needs at least this many threads for
  // the bound to be the one that answers 503.
  size_t queueLimit = 0;
  Rate perToken{10, 10};
  Rate perAddress{120, 120};
  // Milliseconds since 1970 (UTC); the system's clock when empty.
  std::function<int64_t()> clockMs;
  // Called on a worker before each round is played (the tests hold the pool with it).
  std::function<void()> beforeVerify;
};

struct Reply {
  int status = 200;
  std::string body;      // JSON
  int retryAfter = 0;    // seconds, for a 429 or a 503
};

// Keyed token buckets. Every call is one request; the answer is 0 when it may go on, else
// the seconds until it may.
class RateLimiter {
 public:
  explicit RateLimiter(Rate rate) : rate_(rate) {}
  int Take(const std::string& key, int64_t nowMs);

 private:
  struct Bucket {
    double tokens;
    int64_t atMs;
  };
  Rate rate_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

class Service {
 public:
  Service(ScoreStore& store, ServiceOptions options);
  ~Service();

  // POST /v1/scores: the body and the X-Player-Token header as sent.
  Reply Submit(std::string_view body, const std::optional<std::string>& token);
  // GET /v1/daily/DATE/top?limit=N
  Reply Top(std::string_view date, const std::optional<std::string>& limit);
  // GET /v1/daily/DATE/me
  Reply Me(std::string_view date, const std::optional<std::string>& token);
  // The per-address limit, taken by every /v1 request before anything else.
  int TakeAddress(const std::string& address) { return perAddress_.Take(address, Now()); }

  // The Prometheus text: requests by route and status (counted by the caller), the
  // verifications and their time, the queue's depth.
  void CountRequest(const std::string& route, int status);
  std::string Metrics();

  int64_t Now() const;

 private:
  struct Verified;
  std::optional<Verified> Verify(const std::string& code, bool& queueFull);

  ScoreStore& store_;
  ServiceOptions options_;
  RateLimiter perToken_;
  RateLimiter perAddress_;
  std::unique_ptr<boost::asio::thread_pool> pool_;
  std::atomic<size_t> queued_{0};

  std::mutex metricsMutex_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;
  std::map<std::string, uint64_t> verifications_;  // by outcome
  std::array<uint64_t, 8> verifyBuckets_{};        // cumulative by kVerifyBounds, then +Inf
  double verifySeconds_ = 0;
  uint64_t verifyCount_ = 0;
};

// A JSON error body: {"error": what}.
std::string ErrorBody(std::string_view what);

}  // namespace tp::server
