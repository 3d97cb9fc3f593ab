/*
 * Edits one text field from SDL events and places the input method's window beside it. Start opens
 * a session, Handle then changes the text and notes Enter until Stop, and TakeEnter hands that
 * note over once. Place converts the field's rectangle through the layout that SetLayout stored,
 * so it does nothing until a non-empty layout has arrived.
 */
#include "backends/sdl/SdlTextInput.h"

#include <cmath>

namespace tp {

namespace {

// The characters of UTF-8 text, counted by their lead bytes.
size_t Characters(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void SdlTextInput::Start(const std::string& text, size_t maxChars, const Rect& screen) {
  text_ = text;
  max_ = maxChars;
  enter_ = false;
  active_ = true;
  SDL_StartTextInput();
  Place(screen);
}

void SdlTextInput::Place(const Rect& screen) {
  // An empty layout returns before placed_ is set, so a later call with the same rectangle still
  // gets through.
  if (!active_ || screen == placed_ || layout_.Empty()) return;
  placed_ = screen;
  // The input method's window goes by the field, in the window's points.
  const Rect area = layout_.ToArea(screen);
  SDL_Rect r{static_cast<int>(std::lround(area.x / pixelsPerPoint_)),
             static_cast<int>(std::lround(area.y / pixelsPerPoint_)),
             static_cast<int>(std::lround(area.w / pixelsPerPoint_)),
             static_cast<int>(std::lround(area.h / pixelsPerPoint_))};
  SDL_SetTextInputRect(&r);
}

void SdlTextInput::Stop() {
  if (!active_) return;
  active_ = false;
  // Forgetting the place makes the next Start send the rectangle again, even for a field in the
  // same spot.
  placed_ = {};
  SDL_StopTextInput();
}

bool SdlTextInput::TakeEnter() {
  const bool e = enter_;
  enter_ = false;
  return e;
}

void SdlTextInput::SetLayout(const ViewLayout& layout, float pixelsPerPoint) {
  layout_ = layout;
  // Place divides by this, so zero or a negative value becomes 1.
  pixelsPerPoint_ = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
}

bool SdlTextInput::Handle(const SDL_Event& e) {
  if (!active_) return false;
  switch (e.type) {
    case SDL_TEXTINPUT: {
      std::string typed = text_ + e.text.text;
      // Input that would pass the limit is dropped whole: with max_ 5 and "abcd", typing "ef"
      // leaves "abcd". The event still counts as taken.
      if (Characters(typed) <= max_) text_ = std::move(typed);
      return true;
    }
    case SDL_TEXTEDITING:
      return true;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_ESCAPE) return false;
      if (e.key.keysym.sym == SDLK_BACKSPACE && !text_.empty()) {
        // Drop the last character whole, with its continuation bytes.
        size_t end = text_.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
        text_.erase(end);
      }
      if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) enter_ = true;
      return true;
    case SDL_KEYUP:
      return e.key.keysym.sym != SDLK_ESCAPE;
    default:
      return false;
  }
}

}  // namespace tp
