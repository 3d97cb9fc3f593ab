/*
 * Answers the score server's requests and keeps its limits and counters. A submission passes the
 * token check, the token's rate limit and the body reader, then Verify plays the replay on the
 * pool while the calling thread waits. What the replay itself yields, not anything the client
 * claims, gives the day and score that go to the store. Top and Me skip the pool and read the
 * store directly. StoreUnavailable becomes a 503 in all three. The counters share metricsMutex_,
 * while the queue depth is an atomic of its own.
 */
#include "server/Service.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

#include "board/Replay.h"
#include "platform/json.h"
#include "server/Request.h"
#include "server/Sha256.h"

namespace tp::server {
namespace {

// Upper bounds in seconds, ascending as Verify's search needs. Seven bounds and the open last
// bucket make the 8 slots of verifyBuckets_, so a change here must change that array's size too.
constexpr double kVerifyBounds[] = {0.0001, 0.0005, 0.001, 0.005, 0.01, 0.05, 0.1};

Reply Error(int status, std::string_view what, int retryAfter = 0) {
  return {status, ErrorBody(what), retryAfter};
}

// The store's own message goes to stderr; the client gets a general text and is told to retry in 5
// seconds.
Reply Unavailable(const StoreUnavailable& e) {
  std::fprintf(stderr, "tumbleplink-server: %s\n", e.what());
  return Error(503, "the database is unavailable", 5);
}

// The score is that of the round just sent, and best is the player's best of the day, so the two
// can differ. Me has no round to report and passes nullopt, which leaves the field out.
std::string StandingBody(int day, const Standing& st, std::optional<int64_t> score) {
  std::string out = "{\"date\":" + json::Quote(replay::DateText(day));
  if (score) out += ",\"score\":" + std::to_string(*score);
  out += ",\"rank\":" + std::to_string(st.rank) + ",\"total\":" + std::to_string(st.total) +
         ",\"best\":" + std::to_string(st.best) + "}";
  return out;
}

}  // namespace

std::string ErrorBody(std::string_view what) { return "{\"error\":" + json::Quote(what) + "}"; }

// Refill is worked out from the time since the last call, so no timer is needed. A request costs
// one token, and a refused one costs nothing.
int RateLimiter::Take(const std::string& key, int64_t nowMs) {
  std::lock_guard lock(mutex_);
  const double perMs = rate_.perMinute / 60000.0;
  // Buckets that have filled up again say nothing a new one would not: drop them now and
  // then, so that a flood of addresses or tokens cannot grow the table without end.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double refilled = it->second.tokens + (nowMs - it->second.atMs) * perMs;
      it = refilled >= rate_.burst ? buckets_.erase(it) : std::next(it);
    }
  }
  // A new key starts with a full bucket. This comes after the sweep because the sweep could erase
  // the entry that the iterator points at.
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{rate_.burst, nowMs});
  Bucket& b = it->second;
  // A clock that steps back neither removes tokens nor moves atMs, so the same stretch of time is
  // not credited twice.
  if (!fresh && nowMs > b.atMs) {
    b.tokens = std::min(rate_.burst, b.tokens + (nowMs - b.atMs) * perMs);
    b.atMs = nowMs;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  // Without a refill there is no time to compute, and the division below would be by zero.
  if (perMs <= 0) return 3600;
  // Time until one whole token, rounded up to seconds. At 10 a minute a token takes 6000 ms, so
  // with 0.25 left the wait is 0.75 * 6000 = 4500 ms, answered as 5. The minimum of 1 keeps a
  // refusal from reading as 0, which means go on.
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perMs / 1000.0)));
}

// Carries a worker's result back to Submit. The day, score and code are filled only when error is
// empty.
struct Service::Verified {
  std::string error;  // why the round is refused (422); empty when read
  int day = 0;
  int64_t score = 0;
  std::string code;  // written back from the round read: one text for one round
};

// The limiters read options_, not the parameter, which has been moved from by then; this relies on
// options_ being declared before them.
Service::Service(ScoreStore& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      perToken_(options_.perToken),
      perAddress_(options_.perAddress) {
  // At least one worker, since a round posted to a pool without threads would leave its caller
  // waiting for good.
  options_.workers = std::max(1, options_.workers);
  // Must follow the clamp above: 2 workers give 2 * 16 = 32 rounds.
  if (options_.queueLimit == 0)
    options_.queueLimit = kQueuePerWorker * static_cast<size_t>(options_.workers);
  pool_ = std::make_unique<boost::asio::thread_pool>(static_cast<size_t>(options_.workers));
}

// Waits for posted rounds to finish, because they use this object's options, counters and mutex.
Service::~Service() { pool_->join(); }

int64_t Service::Now() const {
  if (options_.clockMs) return options_.clockMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Plays one code on the pool and blocks until its result is there. The answer is nullopt only when
// the queue is full; a refused code comes back as a Verified with its error set.
std::optional<Service::Verified> Service::Verify(const std::string& code, bool& queueFull) {
  // Taken before the round is queued: more than the limit waiting are answered at once.
  if (queued_.fetch_add(1) >= options_.queueLimit) {
    queued_.fetch_sub(1);
    queueFull = true;
    return std::nullopt;
  }
  std::promise<Verified> done;
  auto answer = done.get_future();
  // The references to code and done stay valid because this function does not return before the
  // worker has set the result.
  boost::asio::post(*pool_, [this, &code, &done] {
    if (options_.beforeVerify) options_.beforeVerify();
    const auto t0 = std::chrono::steady_clock::now();
    Verified v;
    replay::ReadResult read = replay::Read(code);
    if (!read) {
      v.error = "the replay code is damaged: " + read.error;
    } else if (read.round->kind != replay::Kind::Daily) {
      v.error = "the replay code is not a daily round";
    } else if (!read.end.lost) {
      // Only a round played to its end counts: the start of another player's round, sent
      // as one's own, is a different code that scores nearly as much.
      v.error = "the round is not finished";
    } else {
      v.day = read.round->day;
      v.score = read.end.score;
      v.code = replay::Write(*read.round);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    {
      std::lock_guard lock(metricsMutex_);
      // Accepted means a finished daily round. Submit checks the date later, so a round refused
      // for its day still counts here as accepted.
      ++verifications_[v.error.empty() ? "accepted" : "refused"];
      verifySeconds_ += seconds;
      ++verifyCount_;
      // Finds the first bound not below the time: 0.003 s passes 0.0001, 0.0005 and 0.001 and
      // lands in slot 3, for 0.005. A round is counted in one slot; Metrics does the adding up.
      size_t i = 0;
      while (i < std::size(kVerifyBounds) && seconds > kVerifyBounds[i]) ++i;
      ++verifyBuckets_[i];
    }
    // Released before the result is handed over, so a caller that has its answer no longer holds a
    // place in the queue.
    queued_.fetch_sub(1);
    done.set_value(std::move(v));
  });
  return answer.get();
}

// The cheap checks come first, and the token is charged before the body is read, so malformed
// bodies use up the limit too.
Reply Service::Submit(std::string_view body, const std::optional<std::string>& rawToken) {
  const auto token = rawToken ? CleanToken(*rawToken) : std::nullopt;
  if (!token) return Error(400, "X-Player-Token is 32 hexadecimal characters");
  if (int wait = perToken_.Take(*token, Now())) return Error(429, "too many rounds sent", wait);
  std::string wrong;
  auto sent = ReadSubmitBody(body, wrong);
  if (!sent) return Error(400, wrong);

  bool queueFull = false;
  auto verified = Verify(sent->replay, queueFull);
  if (queueFull) return Error(503, "too many rounds waiting to be checked", 1);
  // verified holds a value here, since the full queue, the one case without it, has just returned.
  if (!verified->error.empty()) return Error(422, verified->error);

  // The clock is read again after the wait, so the day check and the received time belong to the
  // moment the round was checked.
  const int64_t now = Now();
  const int today = replay::DayOf(static_cast<double>(now) / 1000.0);
  if (verified->day != today && verified->day != today - 1)
    return Error(422, "a round of " + replay::DateText(verified->day) +
                          ": only today's and yesterday's rounds are taken");

  Submission s;
  s.day = verified->day;
  s.tokenHash = Sha256Hex(*token);
  s.name = sent->name;
  s.code = verified->code;
  // The hash is taken of the rewritten code, not of the text sent, so that two spellings of one
  // round meet as the same round in the store.
  s.codeHash = Sha256Hex(verified->code);
  s.score = verified->score;
  s.receivedMs = now;
  try {
    const SubmitResult result = store_.Submit(s);
    if (result.copy) return Error(422, "another player sent this round first");
    return {200, StandingBody(s.day, result.standing, s.score)};
  } catch (const StoreUnavailable& e) {
    return Unavailable(e);
  }
}

Reply Service::Top(std::string_view date, const std::optional<std::string>& rawLimit) {
  const auto day = replay::DayFromDate(date);
  if (!day) return Error(400, "a date is YYYY-MM-DD");
  const auto limit = ReadLimit(rawLimit);
  if (!limit) return Error(400, "limit is a whole number from 1 to 100");
  try {
    int64_t total = 0;
    const auto entries = store_.Top(*day, *limit, total);
    std::string out = "{\"date\":" + json::Quote(replay::DateText(*day)) +
                      ",\"total\":" + std::to_string(total) + ",\"entries\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ',';
      // The rank is the place in the store's order, so equal scores get different ranks.
      out += "{\"rank\":" + std::to_string(i + 1) + ",\"name\":" + json::Quote(entries[i].name) +
             ",\"score\":" + std::to_string(entries[i].score) +
             ",\"replay\":" + json::Quote(entries[i].code) + "}";
    }
    out += "]}";
    return {200, out};
  } catch (const StoreUnavailable& e) {
    return Unavailable(e);
  }
}

Reply Service::Me(std::string_view date, const std::optional<std::string>& rawToken) {
  const auto day = replay::DayFromDate(date);
  if (!day) return Error(400, "a date is YYYY-MM-DD");
  const auto token = rawToken ? CleanToken(*rawToken) : std::nullopt;
  if (!token) return Error(400, "X-Player-Token is 32 hexadecimal characters");
  // A bucket of its own, so that a page asking for its standing never uses up its rounds.
  if (int wait = perToken_.Take("me:" + *token, Now())) return Error(429, "too many requests", wait);
  try {
    const auto standing = store_.Best(*day, Sha256Hex(*token));
    if (!standing) return Error(404, "no round of yours on " + replay::DateText(*day));
    return {200, StandingBody(*day, *standing, std::nullopt)};
  } catch (const StoreUnavailable& e) {
    return Unavailable(e);
  }
}

void Service::CountRequest(const std::string& route, int status) {
  std::lock_guard lock(metricsMutex_);
  ++requests_[{route, status}];
}

std::string Service::Metrics() {
  std::lock_guard lock(metricsMutex_);
  std::string out;
  out += "# HELP tumbleplink_requests_total Requests answered, by route and status.\n";
  out += "# TYPE tumbleplink_requests_total counter\n";
  for (const auto& [key, n] : requests_)
    out += "tumbleplink_requests_total{route=\"" + key.first + "\",status=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
  out += "# HELP tumbleplink_verifications_total Replay codes played, by outcome.\n";
  out += "# TYPE tumbleplink_verifications_total counter\n";
  // Both outcomes are printed from the start, with 0 for one that has not occurred yet.
  for (const char* outcome : {"accepted", "refused"}) {
    auto it = verifications_.find(outcome);
    out += std::string("tumbleplink_verifications_total{outcome=\"") + outcome + "\"} " +
           std::to_string(it == verifications_.end() ? 0 : it->second) + "\n";
  }
  out += "# HELP tumbleplink_verification_seconds Time to read and play one replay code.\n";
  out += "# TYPE tumbleplink_verification_seconds histogram\n";
  uint64_t cumulative = 0;
  char bound[32];
  for (size_t i = 0; i < verifyBuckets_.size(); ++i) {
    // Prometheus wants each bucket to include the smaller ones. The last, +Inf, equals
    // verifyCount_, as both grow under the same lock.
    cumulative += verifyBuckets_[i];
    if (i < std::size(kVerifyBounds))
      std::snprintf(bound, sizeof bound, "%g", kVerifyBounds[i]);
    else
      std::snprintf(bound, sizeof bound, "+Inf");
    out += std::string("tumbleplink_verification_seconds_bucket{le=\"") + bound + "\"} " +
           std::to_string(cumulative) + "\n";
  }
  char sum[64];
  std::snprintf(sum, sizeof sum, "%.9f", verifySeconds_);
  out += std::string("tumbleplink_verification_seconds_sum ") + sum + "\n";
  out += "tumbleplink_verification_seconds_count " + std::to_string(verifyCount_) + "\n";
  out += "# HELP tumbleplink_verification_queue_depth Replay codes waiting or being played.\n";
  out += "# TYPE tumbleplink_verification_queue_depth gauge\n";
  out += "tumbleplink_verification_queue_depth " + std::to_string(queued_.load()) + "\n";
  return out;
}

}  // namespace tp::server
