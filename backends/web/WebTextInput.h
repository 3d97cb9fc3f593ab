// The page's keyboard for the game's text field (platform/textinput.h): a real text input
// (backends/web/textinput.js), transparent and laid exactly over the field the game draws,
// so that touching the field opens a phone's keyboard, and at a desk it takes the keys. The
// game reads its value every frame and draws what the field keeps: what is typed reaches
// the page only as the input's value, never as markup. Enter (the keyboard's done key) is
// kept until the game takes it.
// Limits: one field a page. Dependencies: emscripten, textinput.js, the page's layout.
#pragma once

#include <string>

#include "platform/textinput.h"

namespace tp {

class WebTextInput : public TextInput {
 public:
  void Start(const std::string& text, size_t maxChars, const Rect& screen) override;
  void Place(const Rect& screen) override;
  void Stop() override;
  bool Active() const override { return active_; }
  std::string Text() const override;
  bool TakeEnter() override;

 private:
  bool active_ = false;
  Rect placed_{};
};

}  // namespace tp
