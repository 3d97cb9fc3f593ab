/*
 * Encodes a Bitmap as PNG bytes in memory through stb_image_write, whose implementation is
 * compiled in here with static linkage. Both public functions end in one helper that collects the
 * encoder's output in a vector; the RGB one first repacks the pixels without alpha. An empty
 * result means either an empty bitmap or a failed encode.
 */
#include "platform/png.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace tp {

namespace {

std::vector<uint8_t> Encode(int width, int height, int channels, const uint8_t* pixels) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  const auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
  };
  // Rows are tightly packed, hence the stride width * channels. On failure, bytes already appended
  // are dropped, so callers get no partial image.
  if (!stbi_write_png_to_func(append, &out, width, height, channels, pixels, width * channels))
    out.clear();
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePngRgb(const Bitmap& bitmap) {
  // Checked before the buffer size is computed: a negative width cast to size_t would ask for a
  // huge buffer.
  if (bitmap.width <= 0 || bitmap.height <= 0) return {};
  std::vector<uint8_t> rgb(static_cast<size_t>(bitmap.width) * bitmap.height * 3);
  for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
    rgb[j] = bitmap.pixels[i];
    rgb[j + 1] = bitmap.pixels[i + 1];
    rgb[j + 2] = bitmap.pixels[i + 2];
  }
  return Encode(bitmap.width, bitmap.height, 3, rgb.data());
}

std::vector<uint8_t> EncodePngRgba(const Bitmap& bitmap) {
  return Encode(bitmap.width, bitmap.height, 4, bitmap.pixels.data());
}

}  // namespace tp
