// The return reminder: whenever the player leaves the game it schedules one local
// notification for a day later, and whenever the player comes back it withdraws every
// pending one, so at most one is pending and it lies a day after the last leave.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tp {

class NotifyManager : public Component {
 public:
  // isPause: the app went to the background (true) or came back (false).
  void OnApplicationPause(bool isPause) override;

 private:
  std::string title = "Tumbleplink";
  std::string content = "You did great! Come back";
};

}  // namespace tp
