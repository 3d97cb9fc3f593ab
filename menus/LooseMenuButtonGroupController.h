// The loss panel's animated group: fills the four numbers, plays the panel in and out, and
// hides the panel when its closing clip ends. Its "Copy replay link" row copies the link of
// the round just lost and then tells, in the row, how the copy went.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

class LooseMenuButtonGroupController : public Component {
 public:
  ObjectRef looseMenuUI;  // the panel's root
  ObjectRef
      looseMenuButtonGroup;  // the animated group, with "MenuOnAnimation" and "MenuOffAnimation"
  ObjectRef _score;
  ObjectRef _bestScore;
  ObjectRef _maxBallValue;
  ObjectRef _bestMaxBallValue;
  ObjectRef _newBest;  // "New best!", shown when the lost round's score beats the best
  // The copy row (an item of the group's stack, with CopyLinkRow): shown while the lost
  // round has a replay link.
  ObjectRef _copyLinkRow;
  // The replay code of the round on the board (the scene gives the board's); none: no row.
  Callback<std::string()> replayCode;

  static std::string IntFormat(int val);
  void LooseMenuOn(int score, int bestScore, int maxBallValue, int bestMaxBallValue);
  void LooseMenuOff();
  void OnEndTriggered();
  void OnAnimationEvent(std::string_view name) override;
};

}  // namespace tp
