// The game's layout on an area and the pointer routing; see view.h.
#include "platform/view.h"

#include <algorithm>

#include "platform/scene.h"

namespace tp {

// An area without pixels gives the default rect of all zeros. Otherwise x and y count from the
// corner of the area passed in, so a caller with a smaller area inside a larger one must add its
// origin.
ViewRect FitPlayView(int areaWidth, int areaHeight) {
  ViewRect v;
  if (areaWidth <= 0 || areaHeight <= 0) return v;
  // Portrait 9:16: as wide as the area allows, else as tall.
  if (static_cast<long long>(areaWidth) * 16 <= static_cast<long long>(areaHeight) * 9) {
    v.w = areaWidth;
    // Adding 4 before dividing by 9 rounds to the nearest pixel: width 100 gives 1604 / 9 = 178.
    // The product is taken in 64 bits so a huge width cannot overflow.
    v.h = std::min(areaHeight, static_cast<int>((static_cast<long long>(areaWidth) * 16 + 4) / 9));
  } else {
    v.h = areaHeight;
    // Adding 8, half of 16, rounds to nearest here too: 1920 x 1080 gives 9728 / 16 = 608, and x
    // below becomes 656.
    v.w = std::min(areaWidth, static_cast<int>((static_cast<long long>(areaHeight) * 9 + 8) / 16));
  }
  v.w = std::max(1, v.w);
  v.h = std::max(1, v.h);
  // An odd pixel left over goes to the right or the bottom, since the division drops the half.
  v.x = (areaWidth - v.w) / 2;
  v.y = (areaHeight - v.h) / 2;
  return v;
}

ViewLayout LayOutView(int areaWidth, int areaHeight, Insets insets) {
  ViewLayout l;
  if (areaWidth <= 0 || areaHeight <= 0) return l;
  l.width = areaWidth;
  l.height = areaHeight;
  // With a side of 1000 an inset stops at 250, so two opposite ones take at most half. std::clamp
  // needs its low bound not above its high one, which the check for an empty area ensures.
  const auto held = [](int inset, int side) { return std::clamp(inset, 0, side / 4); };
  const int top = held(insets.top, areaHeight), bottom = held(insets.bottom, areaHeight);
  const int left = held(insets.left, areaWidth), right = held(insets.right, areaWidth);
  l.safe = {left, top, std::max(1, areaWidth - left - right),
            std::max(1, areaHeight - top - bottom)};
  const ViewRect p = FitPlayView(l.safe.w, l.safe.h);
  // FitPlayView saw just the safe area's size, so its origin is moved here into area pixels.
  l.play = {l.safe.x + p.x, l.safe.y + p.y, p.w, p.h};
  return l;
}

namespace {

// An area rect as a screen rect: the same pixels counted from the bottom.
Rect Flipped(const ViewRect& r, int areaHeight) {
  // The rect's bottom edge becomes its y: at height 1000, y 100 and h 200 give 700.
  return {static_cast<float>(r.x), static_cast<float>(areaHeight - r.y - r.h),
          static_cast<float>(r.w), static_cast<float>(r.h)};
}

}  // namespace

// An empty layout still reports a screen of 1 x 1, so neither side is 0.
ScreenInfo ViewLayout::Screen(float dpiScale) const {
  ScreenInfo s;
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  s.dpiScale = dpiScale;
  s.play = Flipped(play, s.height);
  s.safe = Flipped(safe, s.height);
  return s;
}

Rect ViewLayout::ToArea(const Rect& r) const {
  // The same flip undoes Flipped: at height 1000, y 700 and h 200 give 100 again.
  return {r.x, static_cast<float>(height) - r.y - r.h, r.w, r.h};
}

Vec2 AreaToScreen(const ViewLayout& layout, float px, float py) {
  return {px, static_cast<float>(layout.height) - py};
}

bool InsideArea(const ViewLayout& layout, Vec2 s) {
  // Area rows 0 to height (exclusive) are screen heights height down to 0 (exclusive).
  return s.x >= 0.f && s.x < static_cast<float>(layout.width) && s.y > 0.f &&
         s.y <= static_cast<float>(layout.height);
}

bool PointerRouter::Down(Source source, int64_t id, Vec2 screen, const ViewLayout& layout) {
  // Source::None marks a free router, so a press from it is refused: it could not be recorded as
  // held.
  if (source_ != Source::None || source == Source::None || !InsideArea(layout, screen))
    return false;
  source_ = source;
  id_ = id;
  last_ = screen;
  scene_.PointerDown(screen);
  return true;
}

bool PointerRouter::Move(Source source, int64_t id, Vec2 screen) {
  // There is no InsideArea test here or in Up, so a drag may leave the area and still be followed
  // and released.
  if (!Holds(source, id)) return false;
  last_ = screen;
  scene_.PointerMove(screen);
  return true;
}

bool PointerRouter::Up(Source source, int64_t id, Vec2 screen) {
  if (!Holds(source, id)) return false;
  last_ = screen;
  scene_.PointerUp(screen);
  // Clearing the source is enough to free the router: the old id and position stay until the next
  // Down overwrites them.
  source_ = Source::None;
  return true;
}

void PointerRouter::Cancel() {
  if (source_ == Source::None) return;
  // The scene gets an ordinary release, at the last position that Down or Move recorded.
  scene_.PointerUp(last_);
  source_ = Source::None;
}

}  // namespace tp
