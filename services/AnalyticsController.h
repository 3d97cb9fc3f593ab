// The game's only way to send product analytics. For now every call is recorded in the
// scene's call log; the analytics client comes with its own backend.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tp {

class AnalyticsController : public ComponentOf<AnalyticsController> {
 public:
  void SetUserCurrentLevel(int level);
  void SendLevelComplete(int level);
  // The "Share" event: the share sheet's result and the target the player chose, unchanged.
  void SendShare(const std::string& result, const std::string& shareTarget);
};

}  // namespace tp
