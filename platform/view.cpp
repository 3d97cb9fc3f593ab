// The letterboxed view and pointer routing; see view.h.
#include "platform/view.h"

#include <algorithm>

#include "platform/scene.h"

namespace tp {

ViewRect LetterboxView(int areaWidth, int areaHeight) {
  ViewRect v;
  if (areaWidth <= 0 || areaHeight <= 0) return v;
  // Portrait 9:16: as wide as the area allows, else as tall.
  if (static_cast<long long>(areaWidth) * 16 <= static_cast<long long>(areaHeight) * 9) {
    v.w = areaWidth;
    v.h = std::min(areaHeight, static_cast<int>((static_cast<long long>(areaWidth) * 16 + 4) / 9));
  } else {
    v.h = areaHeight;
    v.w = std::min(areaWidth, static_cast<int>((static_cast<long long>(areaHeight) * 9 + 8) / 16));
  }
  v.w = std::max(1, v.w);
  v.h = std::max(1, v.h);
  v.x = (areaWidth - v.w) / 2;
  v.y = (areaHeight - v.h) / 2;
  return v;
}

Vec2 AreaToScreen(const ViewRect& view, float px, float py) {
  return {px - static_cast<float>(view.x),
          static_cast<float>(view.h) - (py - static_cast<float>(view.y))};
}

bool InsideView(const ViewRect& view, Vec2 s) {
  return s.x >= 0.f && s.y >= 0.f && s.x < static_cast<float>(view.w) &&
         s.y < static_cast<float>(view.h);
}

bool PointerRouter::Down(Source source, int64_t id, Vec2 screen, const ViewRect& view) {
  if (source_ != Source::None || source == Source::None || !InsideView(view, screen)) return false;
  source_ = source;
  id_ = id;
  last_ = screen;
  scene_.PointerDown(screen);
  return true;
}

bool PointerRouter::Move(Source source, int64_t id, Vec2 screen) {
  if (!Holds(source, id)) return false;
  last_ = screen;
  scene_.PointerMove(screen);
  return true;
}

bool PointerRouter::Up(Source source, int64_t id, Vec2 screen) {
  if (!Holds(source, id)) return false;
  last_ = screen;
  scene_.PointerUp(screen);
  source_ = Source::None;
  return true;
}

void PointerRouter::Cancel() {
  if (source_ == Source::None) return;
  scene_.PointerUp(last_);
  source_ = Source::None;
}

}  // namespace tp
