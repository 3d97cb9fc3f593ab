// The page's score client (platform/score.h): fetch, asynchronous; each answer comes after
// the call, once the browser has it, and waits for the game's next Poll. A fetch that fails
// (offline, a refused cross-origin call) or takes over 15 s is answered with status 0. The
// body is read as text and handed to the game's strict readers: nothing of it reaches the
// page's document.
// Limits: one score client a page. Dependencies: emscripten, platform/score, score.js.
#pragma once

#include <string>
#include <vector>

#include "platform/score.h"

namespace tp {

class WebScoreClient : public ScoreClient {
 public:
  // base: the server's root, checked by ScoreServerBase.
  explicit WebScoreClient(std::string base);
  ~WebScoreClient() override;

  uint64_t Send(ScoreRequest request) override;
  std::vector<ScoreAnswer> Poll() override;
  // score.js: the fetch of that id was answered.
  void Answered(ScoreAnswer answer);

 private:
  std::string base_;
  uint64_t next_ = 1;
  std::vector<ScoreAnswer> answered_;
};

}  // namespace tp
