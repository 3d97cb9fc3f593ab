// PNG encoding of the engine's bitmaps: the shared score's picture, screenshots.
// Dependencies: stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render.h"

namespace tp {

// The bitmap as a 24-bit RGB PNG (its alpha dropped); empty for an empty bitmap.
std::vector<uint8_t> EncodePngRgb(const Bitmap& bitmap);
// The same with its alpha, as a 32-bit RGBA PNG.
std::vector<uint8_t> EncodePngRgba(const Bitmap& bitmap);

}  // namespace tp
