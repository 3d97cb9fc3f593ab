// The platform's clipboard, for texts the player copies (a replay link). A backend gives
// one: the desktop's (SDL, backends/sdl/SdlShare.h), the page's (the asynchronous clipboard,
// with the older copy command where that is refused, backends/web/WebClipboard.h); the
// runner and the tests record what was copied.
// A copy is answered once, with whether the platform took the text: within the call where
// the platform says at once (the desktop's), later where it answers later (the page's). So
// the game tells the player only what the answer said, never a copy it merely asked for.
// Dependencies: the standard library only.
#pragma once

#include <cstddef>
#include <vector>
#include <optional>
#include <string>
#include <utility>

#include "platform/callback.h"

namespace tp {

class Clipboard {
 public:
  using Answer = Callback<void(bool copied)>;
  virtual ~Clipboard() = default;

  // Puts the text on the clipboard; `answered` (when given) learns whether the platform took
  // it, once, inside this call or after it.
  void SetText(const std::string& text, Answer answered = {}) {
    Write(text, [this, text, answered = std::move(answered)](bool copied) {
      if (copied) last_ = text;
      if (answered) answered(copied);
    });
  }
  // The last text the platform took (the runner's `clipboard` state key); none yet.
  const std::optional<std::string>& LastCopied() const { return last_; }

 protected:
  // The backend's write: calls done once, with whether the platform took the text (a backend
  // whose answer comes late must not call it once the clipboard has gone).
  virtual void Write(const std::string& text, Answer done) = 0;

 private:
  std::optional<std::string> last_;
};

// The runner's and the tests' clipboard: keeps every text handed to it, and answers as its
// mode says: takes each at once, refuses each at once, or holds the answers until
// AnswerNext() gives them, oldest first (as the page's clipboard answers, after the call).
class RecordingClipboard : public Clipboard {
 public:
  enum class Mode { Take, Refuse, Later };
  Mode mode = Mode::Take;

  // The last text handed over, taken or not, and how many were.
  const std::string& Text() const { return text_; }
  int Copies() const { return copies_; }
  // The answers held back (Mode::Later).
  size_t Waiting() const { return waiting_.size(); }
  // Gives the oldest held answer; false when none waits.
  bool AnswerNext(bool copied) {
    if (waiting_.empty()) return false;
    Answer done = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    done(copied);
    return true;
  }
  // Drops the held answers unanswered, as a page that closes does.
  void Forget() { waiting_.clear(); }

 protected:
  void Write(const std::string& text, Answer done) override {
    text_ = text;
    ++copies_;
    if (mode == Mode::Later)
      waiting_.push_back(std::move(done));
    else
      done(mode == Mode::Take);
  }

 private:
  std::string text_;
  int copies_ = 0;
  std::vector<Answer> waiting_;
};

}  // namespace tp
