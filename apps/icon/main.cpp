// tumbleplink-icon: draws the game's icon with its own art at build time.
//   tumbleplink-icon [--rounded] SIZE PATH
// PATH ending in .png gets a PNG (the desktop's installed icons, --rounded: a rounded square
// on transparency); any other PATH gets the straight RGBA rows, from which web/png.py makes
// the page's opaque home-screen icons (smaller than stb's PNGs).
// The browser build runs it under node (NODERAWFS), so no native compiler is needed next to
// emscripten.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

#include "scene/Icon.h"

int main(int argc, char** argv) {
  const bool rounded = argc > 1 && std::string_view(argv[1]) == "--rounded";
  const int first = rounded ? 2 : 1;
  const int size = argc == first + 2 ? std::atoi(argv[first]) : 0;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "usage: tumbleplink-icon [--rounded] SIZE PATH\n");
    return 2;
  }
  const std::string path = argv[first + 1];
  const tp::Bitmap icon =
      tp::PaintAppIcon(size, rounded ? tp::IconShape::Rounded : tp::IconShape::Square);
  bool written = false;
  if (path.ends_with(".png")) {
    written = stbi_write_png(path.c_str(), icon.width, icon.height, 4, icon.pixels.data(),
                             icon.width * 4) != 0;
  } else if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(icon.pixels.data(), 1, icon.pixels.size(), out) == icon.pixels.size();
    written = std::fclose(out) == 0 && written;
  }
  if (!written) {
    std::fprintf(stderr, "tumbleplink-icon: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
