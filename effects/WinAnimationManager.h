// The level-complete celebration. For now the start of the sequence is recorded in the
// scene's call log; the caption, the hero, the gift box and the reward come with it later.
#pragma once

#include "platform/scene.h"

namespace tp {

class WinAnimationManager : public ComponentOf<WinAnimationManager> {
 public:
  void WinAnimationStart();
};

}  // namespace tp
