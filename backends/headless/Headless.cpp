/*
 * Steps a scene by a constant time per call and turns world positions into the screen pixels its
 * pointer handlers are given, so a caller can play it without a window.
 */
#include "backends/headless/Headless.h"

#include "platform/share.h"

namespace tp {

HeadlessBackend::HeadlessBackend(Scene& scene, int width, int height) : scene_(scene) {
  scene_.screen.width = width;
  scene_.screen.height = height;
  scene_.screen.dpiScale = 1;
  // The camera gets the same size as the screen, so projected points and pointer input share one
  // pixel grid.
  scene_.camera.pixelWidth = width;
  scene_.camera.pixelHeight = height;
}

void HeadlessBackend::Frame() {
  scene_.Tick(kStep);
  // Built after the tick, so the list shows the state just reached; with drawEachFrame off, it
  // keeps its earlier content.
  if (drawEachFrame) BuildDrawList(scene_, drawList_);
  // This backend draws no pixels: a frame asked for comes back empty.
  if (ShareSheet* share = scene_.services.share; share && share->capture.Wanted())
    share->capture.Deliver(Bitmap{});
}

Vec2 HeadlessBackend::WorldToScreen(Vec2 world) const {
  // World points are taken to lie on the plane z = 0.
  const Vec3 s = scene_.camera.WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

void HeadlessBackend::PointerDownAt(Vec2 world) {
  scene_.PointerDown(WorldToScreen(world));
}
void HeadlessBackend::PointerMoveTo(Vec2 world) {
  scene_.PointerMove(WorldToScreen(world));
}
void HeadlessBackend::PointerUpAt(Vec2 world) {
  scene_.PointerUp(WorldToScreen(world));
}

}  // namespace tp
