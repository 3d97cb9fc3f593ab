// PNG encoding of the engine's bitmaps, for pictures the game writes (the shared score).
// Dependencies: stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace tp {

// The bitmap as a 24-bit RGB PNG (its alpha dropped); empty for an empty bitmap.
std::vector<uint8_t> EncodePngRgb(const Bitmap& bitmap);

}  // namespace tp
