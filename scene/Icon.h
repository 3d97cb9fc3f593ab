// The game's icon, painted by its own art: a ball of 2048 on the board's deep blue. The
// browser's home-screen icons and the desktop's (installed icons, the window's) all come
// from here, so every platform shows the same picture.
// Dependencies: the game's art (scene/Art.h) and the rasteriser; the ball's number needs
// the game's font.
#pragma once

#include "platform/render.h"

namespace tp {

enum class IconShape {
  // Opaque to the corners: phones round or mask home-screen icons themselves.
  Square,
  // A rounded square with a transparent margin, as desktop icon themes draw theirs.
  Rounded,
};

// A size x size picture in straight RGBA.
Bitmap PaintAppIcon(int size, IconShape shape);

}  // namespace tp
