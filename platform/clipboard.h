// The platform's clipboard, for texts the player copies (a replay link). A backend gives
// one: the desktop's (SDL), the page's (the asynchronous clipboard, with the older copy
// command where that is refused); the runner and the tests record what was copied.
// Dependencies: the standard library only.
#pragma once

#include <string>

namespace tp {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when the platform refused the text.
  virtual bool SetText(const std::string& text) = 0;
};

// Keeps the last text copied (the runner's `clipboard` state key shows it).
class RecordingClipboard : public Clipboard {
 public:
  bool SetText(const std::string& text) override {
    text_ = text;
    ++copies_;
    return true;
  }
  const std::string& Text() const { return text_; }
  int Copies() const { return copies_; }

 private:
  std::string text_;
  int copies_ = 0;
};

}  // namespace tp
