/*
 * Checks two kinds of text, the server setting and a Retry-After value, and runs the scripted
 * client as a pair of queues: Send adds to waiting_, Answer turns one waiting request into an
 * entry of answered_, and Poll hands those over and leaves the queue empty.
 */
#include "platform/score.h"

#include <algorithm>

#include "platform/config.h"

namespace tp {

std::optional<std::string> ScoreServerBase(std::string_view setting) {
  if (!ConfigValue(ConfigKey::ScoreServer).valid(setting)) return std::nullopt;
  std::string base(setting);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::optional<int> ParseRetryAfter(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  // Nine digits at most keep the sum below within a 32-bit int: 999999999 fits, ten digits might
  // not.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}

uint64_t ScriptedScoreClient::Send(ScoreRequest request) {
  request.id = nextId_++;
  // Copied before the next line moves request away, so both lists hold the id.
  sent_.push_back(request);
  waiting_.push_back(std::move(request));
  return waiting_.back().id;
}

std::vector<ScoreAnswer> ScriptedScoreClient::Poll() {
  std::vector<ScoreAnswer> out;
  out.swap(answered_);
  return out;
}

bool ScriptedScoreClient::Answer(int status, std::string body, std::optional<int> retryAfter,
                                 std::optional<uint64_t> id) {
  auto it = waiting_.begin();
  if (id) it = std::find_if(waiting_.begin(), waiting_.end(),
                            [&](const ScoreRequest& r) { return r.id == *id; });
  // Without an id, it is begin(), which equals end() when nothing waits, so this covers an empty
  // queue and an unknown id.
  if (it == waiting_.end()) return false;
  answered_.push_back({it->id, status, std::move(body), retryAfter});
  waiting_.erase(it);
  return true;
}

}  // namespace tp
