// The game's only way to send product analytics. For now every call is recorded in the
// scene's call log; the analytics client comes with its own backend.
#pragma once

#include "platform/scene.h"

namespace tp {

class AnalyticsController : public ComponentOf<AnalyticsController> {
 public:
  void SetUserCurrentLevel(int level);
  void SendLevelComplete(int level);
};

}  // namespace tp
