// The headless backend: a fixed-size view, a fixed 1/60 s step and no input of its own.
// It drives a scene frame by frame and keeps each frame's draw list for inspection. The
// tests, the scripted runner and the benchmarks all play on it.
#pragma once

#include <functional>

#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class HeadlessBackend {
 public:
  static constexpr float kStep = 1.f / 60.f;

  explicit HeadlessBackend(Scene& scene, int width = 1080, int height = 1920);
  // One frame: the scene's step, then its draw list.
  void Frame();
  const DrawList& LastDrawList() const { return drawList_; }
  bool drawEachFrame = true;

  // Pointer input at world coordinates, converted to the view's screen pixels.
  void PointerDownAt(Vec2 world);
  void PointerMoveTo(Vec2 world);
  void PointerUpAt(Vec2 world);
  Vec2 WorldToScreen(Vec2 world) const;

 private:
  Scene& scene_;
  DrawList drawList_;
};

}  // namespace tp
