// The game view on a screen, for every backend that has one: the 9:16 portrait view
// letterboxed into whatever area the platform gives (a window's drawable pixels, a page's
// canvas), and the pointer routing from that area's pixels to the engine's screen points.
//
// Screen points are view pixels with the origin at the bottom left, y up (the engine's
// convention); area pixels have the origin at the top left, y down.
// Pointers: one at a time, the mouse or the first finger down; others are ignored until
// it lifts, since the game is played with one finger. A press in the bars outside the view
// is ignored; a drag that leaves the view goes on.
// Dependencies: the engine's Scene (pointer calls) and Vec2.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace tp {

class Scene;

// The letterboxed view inside an area, in the area's pixels.
struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
};
// The largest 9:16 rect centred in an area of the given size.
ViewRect LetterboxView(int areaWidth, int areaHeight);

// An area pixel (top left origin, y down) as a screen point of the view.
Vec2 AreaToScreen(const ViewRect& view, float px, float py);
bool InsideView(const ViewRect& view, Vec2 screen);

// Routes the platform's pointers to the scene: which pointer holds the game, and where it
// last was. A source is the kind of device, id the pointer of that kind (a finger).
class PointerRouter {
 public:
  enum class Source : uint8_t { None, Mouse, Finger };
  explicit PointerRouter(Scene& scene) : scene_(scene) {}

  // Each takes the position as a screen point (see AreaToScreen). False when ignored.
  bool Down(Source source, int64_t id, Vec2 screen, const ViewRect& view);
  bool Move(Source source, int64_t id, Vec2 screen);
  bool Up(Source source, int64_t id, Vec2 screen);
  // The platform took the pointer away (focus lost, a cancelled touch): the held pointer is
  // released where it last was, so a drag never stays held behind the player's back.
  void Cancel();
  bool Held() const { return source_ != Source::None; }

 private:
  bool Holds(Source source, int64_t id) const { return source_ == source && id_ == id; }
  Scene& scene_;
  Source source_ = Source::None;
  int64_t id_ = 0;
  Vec2 last_{};
};

}  // namespace tp
