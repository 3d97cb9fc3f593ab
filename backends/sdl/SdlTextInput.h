// The desktop's keyboard for the game's text field (platform/textinput.h): SDL's text input,
// on while a field takes keys (which also places an input method's window by the field).
// The app's loop hands it every event first; while a field takes keys it keeps the typed
// text and the keys that edit it (Backspace, Enter), so that no key also reaches the game's
// own (R restarts), except Escape, which stays the back key.
// Dependencies: SDL2.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/textinput.h"
#include "platform/view.h"

namespace tp {

class SdlTextInput : public TextInput {
 public:
  void Start(const std::string& text, size_t maxChars, const Rect& screen) override;
  void Place(const Rect& screen) override;
  void Stop() override;
  bool Active() const override { return active_; }
  std::string Text() const override { return text_; }
  bool TakeEnter() override;

  // The window's layout, for where the field is in its pixels.
  void SetLayout(const ViewLayout& layout, float pixelsPerPoint);
  // True when the event was a key for the field (the loop then passes it no further).
  bool Handle(const SDL_Event& e);

 private:
  bool active_ = false;
  bool enter_ = false;
  std::string text_;
  size_t max_ = 0;
  ViewLayout layout_;
  float pixelsPerPoint_ = 1;
  Rect placed_{};
};

}  // namespace tp
