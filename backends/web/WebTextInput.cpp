// The page's keyboard; see WebTextInput.h.
#include "backends/web/WebTextInput.h"

#include <cstdlib>

#include "backends/web/WebApp.h"

extern "C" {
// textinput.js. Place takes canvas pixels, origin top left.
void tp_web_text_start(const char* text, int maxChars);
void tp_web_text_place(double x, double y, double w, double h);
void tp_web_text_stop();
char* tp_web_text_value();  // malloc'd UTF-8
int tp_web_text_enter();
}

namespace tp {

void WebTextInput::Start(const std::string& text, size_t maxChars, const Rect& screen) {
  active_ = true;
  // Forgets the last field's place, and active_ is already set: Place would otherwise return early
  // for a field at the same spot.
  placed_ = {};
  tp_web_text_start(text.c_str(), static_cast<int>(maxChars));
  Place(screen);
}

void WebTextInput::Place(const Rect& screen) {
  // May be called every frame: the page is touched only when the rectangle changes.
  if (!active_ || screen == placed_) return;
  placed_ = screen;
  const Rect r = WebLayout().ToArea(screen);
  tp_web_text_place(r.x, r.y, r.w, r.h);
}

void WebTextInput::Stop() {
  if (!active_) return;
  active_ = false;
  tp_web_text_stop();
}

std::string WebTextInput::Text() const {
  if (!active_) return {};
  char* v = tp_web_text_value();
  // Copied before the free; a null value reads as empty, and free takes null.
  std::string text = v ? v : "";
  std::free(v);
  return text;
}

bool WebTextInput::TakeEnter() {
  // While inactive the page is not asked at all.
  return active_ && tp_web_text_enter() != 0;
}

}  // namespace tp
