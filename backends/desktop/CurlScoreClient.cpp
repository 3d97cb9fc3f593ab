/*
 * Carries score requests over HTTP with libcurl on one worker thread. Send queues a request under
 * the mutex and wakes the worker, which performs the transfers one at a time in the order sent and
 * stores each answer until Poll collects it. The queues and the stop flag are shared under that
 * mutex, which is not held during a transfer, so neither Send nor Poll waits for the network.
 */
#include "backends/desktop/CurlScoreClient.h"

#include <curl/curl.h>

#include <string_view>

namespace tp {
namespace {

constexpr size_t kBodyLimit = 1 << 20;

struct Received {
  std::string body;
  std::optional<int> retryAfter;
  bool tooLong = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past 1,048,576 bytes: with 1,048,000 held, a
  // chunk of 576 still fits and one of 577 ends the transfer.
  if (r->body.size() + n > kBodyLimit) {
    r->tooLong = true;
    return 0;  // ends the transfer
  }
  r->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  const size_t n = size * count;
  // libcurl's header data is not null-terminated, so its length must come from n. "Retry-After:
  // 30\r\n" matches in any letter case and leaves " 30" for the parser.
  std::string_view line(data, n);
  constexpr std::string_view kName = "retry-after:";
  if (line.size() > kName.size()) {
    bool match = true;
    for (size_t i = 0; i < kName.size() && match; ++i)
      match = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) == kName[i];
    if (match) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
      r->retryAfter = ParseRetryAfter(value);
    }
  }
  return n;
}

}  // namespace

CurlScoreClient::CurlScoreClient(std::string base) : base_(std::move(base)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  worker_ = std::thread([this] { Work(); });
}

// Requests still queued are dropped without an answer, but a transfer under way is waited for, up
// to its 15-second limit.
CurlScoreClient::~CurlScoreClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
  curl_global_cleanup();
}

uint64_t CurlScoreClient::Send(ScoreRequest request) {
  std::lock_guard lock(mutex_);
  request.id = nextId_++;
  const uint64_t id = request.id;
  waiting_.push_back(std::move(request));
  wake_.notify_one();
  return id;
}

std::vector<ScoreAnswer> CurlScoreClient::Poll() {
  std::lock_guard lock(mutex_);
  std::vector<ScoreAnswer> out;
  out.swap(answered_);
  return out;
}

void CurlScoreClient::Work() {
  for (;;) {
    ScoreRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      request = std::move(waiting_.front());
      waiting_.pop_front();
    }
    ScoreAnswer answer = Perform(request);
    std::lock_guard lock(mutex_);
    answered_.push_back(std::move(answer));
  }
}

ScoreAnswer CurlScoreClient::Perform(const ScoreRequest& request) const {
  ScoreAnswer answer;
  answer.id = request.id;
  CURL* curl = curl_easy_init();
  // A failed request still gets an answer, carrying its id but no status or body set here, so the
  // caller can match it.
  if (!curl) return answer;
  Received received;
  const std::string url = base_ + request.path;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: application/json");
  if (request.method == "POST") {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so the request must stay unchanged until the
    // transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  std::string token;
  if (!request.token.empty()) {
    token = "X-Player-Token: " + request.token;
    headers = curl_slist_append(headers, token.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is handed back as its own status, and the player token is not sent on to another
  // address.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl's timeouts from using signals, which are unsuitable off the main thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
  // An HTTP error such as 404 or 429 also counts as CURLE_OK here, so its status, body and retry
  // delay reach the caller.
  if (curl_easy_perform(curl) == CURLE_OK && !received.tooLong) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    answer.body = std::move(received.body);
    answer.retryAfter = received.retryAfter;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace tp
