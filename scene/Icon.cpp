// The game's icon. The ground is a smooth gradient without the backdrop's stars and grain,
// which keeps the PNGs small and reads at 48 pixels as well as at 512.
#include "scene/Icon.h"

#include "platform/raster.h"
#include "scene/Art.h"

namespace tp {

Bitmap PaintAppIcon(int size, IconShape shape) {
  Sprites sprites;
  const Art art = RegisterArt(sprites);
  const Color top = Color::Rgb(0x2A2470);
  const Color bottom = Color::Rgb(0x0B0A2A);
  const float s = static_cast<float>(size);
  Bitmap icon(size, size);
  if (shape == IconShape::Square) {
    raster::FillVerticalGradient(icon, top, bottom);
  } else {
    // The margin and the corner radius of the usual desktop icon grids.
    const float margin = s * 0.06f;
    raster::FillRoundRect(icon, margin, margin, s - 2 * margin, s - 2 * margin, s * 0.2f,
                          raster::Paint::Linear({0, margin}, {0, s - margin}, top, bottom));
  }
  // The ball fills most of the square, inside the safe zone of masked icons.
  const int ball = size * 64 / 100;
  Bitmap face(ball, ball);
  sprites.Get(art.balls[10])->paint(face);  // 2^11 = 2048
  raster::Composite(icon, face, (size - ball) / 2, (size - ball) / 2);
  if (shape == IconShape::Square)
    for (size_t i = 3; i < icon.pixels.size(); i += 4) icon.pixels[i] = 255;
  return icon;
}

}  // namespace tp
