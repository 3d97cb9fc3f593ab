// The desktop's score client: libcurl on a worker thread of its own, so that no frame waits
// for the network. Requests go out one at a time in the order sent; each answer waits in a
// list the game's thread takes with Poll. A request that gets no HTTP answer (no
// connection, a timeout of 15 s, a body over 1 MB) is answered with status 0.
// Dependencies: the engine's score interface, libcurl.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/score.h"

namespace tp {

class CurlScoreClient : public ScoreClient {
 public:
  // base: the server's root ("https://scores.example.org"), checked by ScoreServerBase.
  explicit CurlScoreClient(std::string base);
  ~CurlScoreClient() override;
  CurlScoreClient(const CurlScoreClient&) = delete;
  CurlScoreClient& operator=(const CurlScoreClient&) = delete;

  uint64_t Send(ScoreRequest request) override;
  std::vector<ScoreAnswer> Poll() override;

 private:
  void Work();
  ScoreAnswer Perform(const ScoreRequest& request) const;

  const std::string base_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ScoreRequest> waiting_;
  std::vector<ScoreAnswer> answered_;
  uint64_t nextId_ = 1;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tp
