// The loss panel's animated group: fills the four numbers, plays the panel in and out, and
// hides the panel when its closing clip ends. Its "Copy replay link" row copies the link of
// the round just lost and then tells, in the row, how the copy went.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  // The copy row (an item of the group's stack): shown while the lost round has a replay
  // link; its button, and the line that takes the button's place for a few seconds after a
  // copy has been answered.
  ObjectRef _copyLinkRow;
  ObjectRef _copyLinkButton;
  ObjectRef _copyLinkNotice;
  // The replay code of the round on the board (the scene gives the board's); none: no row.
  std::function<std::string()> replayCode;

  static constexpr float kNoticeSeconds = 3.f;  // the line's time on screen, in real seconds

  static std::string IntFormat(int val);
  void LooseMenuOn(int score, int bestScore, int maxBallValue, int bestMaxBallValue);
  void LooseMenuOff();
  void OnEndTriggered();
  void OnAnimationEvent(std::string_view name) override;
  // The copy button's press: the link of the round the panel was shown for.
  void CopyLink();

 private:
  void ShowCopied(bool copied);
  void ShowCopyButton();
  std::string lostCode_;  // the code of the round the panel shows
  uint64_t copies_ = 0;   // presses so far: only the last one's answer is told
  uint64_t notices_ = 0;  // lines shown so far: only the last one's time hides it
  // Lives as long as the component: an answer that comes after the game has ended finds it
  // gone and goes nowhere.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tp
