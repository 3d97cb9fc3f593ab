// The keyboard's text for the one field the game asks for at a time (the player's name on
// the daily board). The game draws the field, its text and its caret itself, and keeps only
// what the field takes; a backend only brings the keys: the desktop's (SDL's text input,
// backends/sdl/SdlTextInput.h), the page's (a real text input laid over the field, so that a
// phone's keyboard opens when the field is touched, backends/web/WebTextInput.h), and the
// runner's and the tests' (ScriptedTextInput, the `type` and `enter` commands).
// Dependencies: platform/math.h.
#pragma once

#include <cstddef>
#include <string>

#include "platform/math.h"

namespace tp {

class TextInput {
 public:
  virtual ~TextInput() = default;
  // Starts taking keys for a field that shows `text`, at most maxChars characters. `screen`
  // is the field's rect on the screen (screen pixels, origin bottom left), where the page
  // lays its input; Place moves it while the field moves.
  virtual void Start(const std::string& text, size_t maxChars, const Rect& screen) = 0;
  virtual void Place(const Rect& screen) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  // The text as typed so far: any bytes, which the game filters.
  virtual std::string Text() const = 0;
  // Whether Enter (a phone keyboard's done key) was pressed since the last call.
  virtual bool TakeEnter() = 0;
};

// The runner's and the tests' keyboard: what is typed is what a script says.
class ScriptedTextInput : public TextInput {
 public:
  void Start(const std::string& text, size_t, const Rect& screen) override {
    active_ = true;
    text_ = text;
    screen_ = screen;
    enter_ = false;
  }
  void Place(const Rect& screen) override { screen_ = screen; }
  void Stop() override { active_ = false; }
  bool Active() const override { return active_; }
  std::string Text() const override { return text_; }
  bool TakeEnter() override {
    const bool e = enter_;
    enter_ = false;
    return e;
  }

  // The player erases the field and types `text`; false when no field takes keys.
  bool Type(std::string text) {
    if (!active_) return false;
    text_ = std::move(text);
    return true;
  }
  bool Enter() {
    if (!active_) return false;
    enter_ = true;
    return true;
  }
  const Rect& Where() const { return screen_; }

 private:
  bool active_ = false;
  bool enter_ = false;
  std::string text_;
  Rect screen_{};
};

}  // namespace tp
