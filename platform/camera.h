// The main camera: orthographic, looking down the z axis at the board.
// Screen points are pixels of the screen with the origin at the bottom left, y up. The camera
// shows its view, pixelWidth x pixelHeight pixels whose bottom left corner is at viewOrigin
// (the 9:16 play view; the screen around it shows more of the same world).
#pragma once

#include "platform/math.h"

namespace tp {

struct Camera {
  Vec2 position{0, 0};
  float orthographicSize = 6.f;  // half the height of the view in world units
  float nearClipPlane = 0.3f;
  int pixelWidth = 1080;
  int pixelHeight = 1920;
  Vec2 viewOrigin{0, 0};

  float PixelsPerUnit() const { return static_cast<float>(pixelHeight) / (2.f * orthographicSize); }
  Vec3 ScreenToWorldPoint(Vec3 screen) const {
    const float ppu = PixelsPerUnit();
    return {position.x + (screen.x - viewOrigin.x - static_cast<float>(pixelWidth) * 0.5f) / ppu,
            position.y + (screen.y - viewOrigin.y - static_cast<float>(pixelHeight) * 0.5f) / ppu,
            screen.z};
  }
  Vec3 WorldToScreenPoint(Vec3 world) const {
    const float ppu = PixelsPerUnit();
    return {(world.x - position.x) * ppu + static_cast<float>(pixelWidth) * 0.5f + viewOrigin.x,
            (world.y - position.y) * ppu + static_cast<float>(pixelHeight) * 0.5f + viewOrigin.y,
            world.z};
  }
};

}  // namespace tp
