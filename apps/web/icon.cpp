// tumbleplink-icon: draws the page's home-screen icons with the game's own art at build time.
//   tumbleplink-icon SIZE PATH.rgba
// It writes the picture's straight RGBA rows; web/png.py makes the PNG (smaller than ours).
// A ball of 2048 on the board's deep blue, square, opaque (the platforms round or mask it).
// The ground is a smooth gradient without the backdrop's stars and grain, which PNG keeps small.
// Built for the web build's host side: it runs under node (NODERAWFS), so no native
// compiler is needed next to emscripten.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/raster.h"
#include "platform/render.h"
#include "scene/Art.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "usage: tumbleplink-icon SIZE PATH.rgba\n");
    return 2;
  }
  tp::Sprites sprites;
  const tp::Art art = tp::RegisterArt(sprites);
  tp::Bitmap icon(size, size);
  tp::raster::FillVerticalGradient(icon, tp::Color::Rgb(0x2A2470), tp::Color::Rgb(0x0B0A2A));
  // The ball fills most of the square, inside the safe zone of masked icons.
  const int ball = size * 64 / 100;
  tp::Bitmap face(ball, ball);
  sprites.Get(art.balls[10])->paint(face);  // 2^11 = 2048
  tp::raster::Composite(icon, face, (size - ball) / 2, (size - ball) / 2);
  for (size_t i = 3; i < icon.pixels.size(); i += 4) icon.pixels[i] = 255;
  std::FILE* out = std::fopen(argv[2], "wb");
  const bool written =
      out && std::fwrite(icon.pixels.data(), 1, icon.pixels.size(), out) == icon.pixels.size();
  if (out) std::fclose(out);
  if (!written) {
    std::fprintf(stderr, "tumbleplink-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
