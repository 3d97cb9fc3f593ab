// A "Copy replay link" row, as the loss panel and the daily result panel have one: its
// button copies the replay link of the round the panel was shown for, and once the clipboard
// has answered a line takes the button's place for a few seconds ("Replay link copied", or
// "Could not copy the link"). Only the last press's answer is told, and none that comes
// after the panel was shown again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene.h"
#include "platform/shared.h"

namespace tp {

class CopyLinkRow : public Component {
 public:
  ObjectRef button;
  ObjectRef notice;  // carries the Text of the line
  static constexpr float kNoticeSeconds = 3.f;  // the line's time on screen, in real seconds

  // A new showing of the panel, for the round of this code: the row shows when the code
  // makes a link (false: hidden, and the caller lays its panel out without it).
  bool ShowFor(std::string code);
  // The button's press.
  void Copy();
  const std::string& code() const { return code_; }

 private:
  void ShowCopied(bool copied);
  void ShowButton();
  std::string code_;
  uint64_t copies_ = 0;   // presses so far: only the last one's answer is told
  uint64_t notices_ = 0;  // lines shown so far: only the last one's time hides it
  // An answer that comes after the component has gone finds it gone.
  Shared<int> alive_ = MakeShared<int>(0);
};

}  // namespace tp
