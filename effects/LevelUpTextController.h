// The level-up caption's relay: plays the caption in and out, and hands the end of its
// incoming clip to the celebration as its next step.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class LevelUpTextController : public Component {
 public:
  ObjectRef winAnimationManager;

  void OnAnimation();
  void OffAnimation();
  void OnEndAnimation();
  void OnAnimationEvent(std::string_view name) override;
};

// The level bar's relay: plays its level-change clip and hands the clip's event on.
class LevelProgressBarrImageController : public Component {
 public:
  ObjectRef winAnimationManager;

  void LevelUpAnimation();
  void OnEndAnimation();
  void OnAnimationEvent(std::string_view name) override;
};

}  // namespace tp
