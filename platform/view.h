// The game on a screen, for every backend that has one: how the game lies on whatever area
// the platform gives (a window's drawable pixels, a page's canvas), and the pointer routing
// from that area's pixels to the engine's screen points. Written once here, used by both
// drawing backends.
//
// The game fills the whole area: the backdrop and the panels' shades run to every edge. The
// area's safe area is what its insets leave (a notch, rounded corners, a home bar); the play
// view, the 9:16 rect the camera shows and the UI's 1080 x 1920 canvas maps to, is the
// largest one centred in the safe area. So a tall phone shows bands of backdrop above and
// below the play view (the top bar and the bottom buttons are anchored to the safe area's
// edges, out there), a wide screen a centred column with the backdrop at its sides.
//
// Area pixels have the origin at the top left, y down; screen points (the engine's) are the
// same pixels with the origin at the bottom left, y up: the area is the screen.
// Pointers: one at a time, the mouse or the first finger down; others are ignored until
// it lifts, since the game is played with one finger. A press anywhere on the area counts; a
// drag that leaves it goes on.
// Bad input: an area of no pixels lays out as empty (the backend then draws nothing and
// rests); insets below 0 count as 0, and each is held to a quarter of the area's side, so a
// bogus inset never squeezes the game away.
// Dependencies: the engine's Scene (pointer calls, ScreenInfo) and Vec2.
#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/scene.h"

namespace tp {

// A rect of area pixels, top left origin.
struct ViewRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend constexpr bool operator==(const ViewRect& a, const ViewRect& b) = default;
};

// How far in from each edge of the area the safe area begins, in area pixels.
struct Insets {
  int top = 0, right = 0, bottom = 0, left = 0;
};

// The largest 9:16 rect centred in an area of the given size (empty for an empty area).
ViewRect FitPlayView(int areaWidth, int areaHeight);

// How the game lies on an area.
struct ViewLayout {
  int width = 0, height = 0;  // the whole area, which the game fills
  ViewRect safe;              // inside the insets
  ViewRect play;              // the 9:16 play view, centred in the safe area
  bool Empty() const { return width <= 0 || height <= 0; }
  // The scene's screen for it, at dpiScale pixels a point (see ScreenInfo).
  ScreenInfo Screen(float dpiScale) const;
  // A screen rect (origin bottom left) in area pixels (origin top left).
  Rect ToArea(const Rect& screen) const;
};
ViewLayout LayOutView(int areaWidth, int areaHeight, Insets insets = {});

// An area pixel (top left origin, y down) as a screen point.
Vec2 AreaToScreen(const ViewLayout& layout, float px, float py);
bool InsideArea(const ViewLayout& layout, Vec2 screen);

// Routes the platform's pointers to the scene: which pointer holds the game, and where it
// last was. A source is the kind of device, id the pointer of that kind (a finger).
class PointerRouter {
 public:
  enum class Source : uint8_t { None, Mouse, Finger };
  explicit PointerRouter(Scene& scene) : scene_(scene) {}

  // Each takes the position as a screen point (see AreaToScreen). False when ignored.
  bool Down(Source source, int64_t id, Vec2 screen, const ViewLayout& layout);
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
