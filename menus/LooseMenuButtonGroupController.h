// The loss panel's animated group: fills the four numbers, plays the panel in and out, and
// hides the panel when its closing clip ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace tp {

class LooseMenuButtonGroupController : public ComponentOf<LooseMenuButtonGroupController> {
 public:
  ObjectRef looseMenuUI;  // the panel's root
  ObjectRef
      looseMenuButtonGroup;  // the animated group, with "MenuOnAnimation" and "MenuOffAnimation"
  ObjectRef _score;
  ObjectRef _bestScore;
  ObjectRef _maxBallValue;
  ObjectRef _bestMaxBallValue;
  ObjectRef _newBest;  // "New best!", shown when the lost round's score beats the best

  static std::string IntFormat(int val);
  void LooseMenuOn(int score, int bestScore, int maxBallValue, int bestMaxBallValue);
  void LooseMenuOff();
  void OnEndTriggered();
  void OnAnimationEvent(std::string_view name) override;
};

}  // namespace tp
