// The page's score client; see WebScoreClient.h.
#include "backends/web/WebScoreClient.h"

#include <emscripten.h>

#include "backends/web/WebApp.h"

extern "C" {
// score.js: answers through tp_web_score_done, never from inside the call.
void tp_web_score_send(double id, const char* method, const char* url, const char* body,
                       const char* token);
}

namespace tp {

namespace {

WebScoreClient* client = nullptr;  // the page's one

}  // namespace

WebScoreClient::WebScoreClient(std::string base) : base_(std::move(base)) {
  client = this;
}

WebScoreClient::~WebScoreClient() {
  if (client == this) client = nullptr;
}

uint64_t WebScoreClient::Send(ScoreRequest request) {
  const uint64_t id = next_++;
  const std::string url = base_ + request.path;
  tp_web_score_send(static_cast<double>(id), request.method.c_str(), url.c_str(),
                    request.body.c_str(), request.token.c_str());
  return id;
}

std::vector<ScoreAnswer> WebScoreClient::Poll() {
  std::vector<ScoreAnswer> out;
  out.swap(answered_);
  return out;
}

void WebScoreClient::Answered(ScoreAnswer answer) {
  answered_.push_back(std::move(answer));
}

}  // namespace tp

extern "C" {

// status 0: no answer came. retryAfter: the header's text, or empty.
EMSCRIPTEN_KEEPALIVE void tp_web_score_done(double id, int status, const char* body,
                                            const char* retryAfter) {
  if (!tp::client) return;
  tp::ScoreAnswer answer;
  answer.id = static_cast<uint64_t>(id);
  answer.status = status >= 100 && status <= 599 ? status : 0;
  answer.body = body ? body : "";
  answer.retryAfter = tp::ParseRetryAfter(retryAfter ? retryAfter : "");
  tp::client->Answered(std::move(answer));
  tp::WakeWebApp();  // the page may rest: the answer needs a frame
}

}  // extern "C"
