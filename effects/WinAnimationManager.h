// The level-complete celebration. Until its caption, hero and gift box come, a completed
// level is recorded in the scene's call log, the shown level numbers move on and the level's
// reward is paid at once, so the rest of the game goes on from the new level.
#pragma once

#include "platform/scene.h"

namespace tp {

class WinAnimationManager : public ComponentOf<WinAnimationManager> {
 public:
  ObjectRef dataManager;  // carries DataManagerController
  static constexpr int kRewardCount = 10;

  void WinAnimationStart();
  // The level reward tripled, once its video has paid; the celebration's choice does it.
  void X3Reward();
};

}  // namespace tp
