// Text rasterisation for the procedural art and for backends that draw pixels.
//
// One TrueType font (DejaVu Sans Bold by default) is loaded on first use from, in order:
// the file named by the TP_FONT environment variable, a `fonts/` folder next to the
// executable (or one a backend adds), then the system's DejaVu folder. A font that cannot
// be loaded logs one line and then measures as zero and draws nothing, so a machine without
// the font still runs the game. The browser build reads no file: its font is compiled into
// the program (TP_FONT_IN_PROGRAM, apps/web).
// Layout: UTF-8, lines split at '\n' and, when a wrap width is given, at spaces; the block
// is centred vertically on the middle of its capitals, which keeps digits centred in balls.
// Limits: no shaping (ligatures, right-to-left) and no fallback fonts. Not thread-safe.
// Dependencies: stb_truetype (libstb-dev), the engine's Bitmap and TextAlign.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace tp {

// A rendered text: white pixels whose alpha is the glyph coverage. The anchor is the bitmap
// point that belongs on the alignment point: x of the lines' left edge, centre or right
// edge (by the alignment), y of the middle of the capitals of the whole block.
struct TextImage {
  Bitmap bitmap;
  float anchorX = 0;
  float anchorY = 0;
};

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The shared font, loaded on first use (see the search order above).
  static Font& Default();
  // Another folder to look in for the default font; call before the first Default().
  static void AddSearchDir(std::string dir);
  static constexpr const char* kDefaultFile = "DejaVuSans-Bold.ttf";

  bool LoadFile(const std::string& path);
  bool LoadMemory(std::vector<unsigned char> ttf);
  bool Loaded() const;

  // The advance width of the widest line, in pixels at font size px.
  float Width(std::string_view text, float px) const;
  float CapHeight(float px) const;
  float LineHeight(float px) const;
  // The lines the text is laid out in: split at '\n', and at spaces to keep each line
  // within maxWidth when it is positive (a single word wider than that stays whole).
  std::vector<std::string_view> Lines(std::string_view text, float px, float maxWidth = 0) const;

  // White coverage image of the text, with `pad` empty pixels around the ink.
  TextImage Render(std::string_view text, float px, TextAlign align = TextAlign::Center,
                   float maxWidth = 0, int pad = 1) const;
  // Draws the text over dst with its alignment point at x and the middle of its capitals at y.
  void Draw(Bitmap& dst, std::string_view text, float px, float x, float y, Color color,
            TextAlign align = TextAlign::Center, float maxWidth = 0) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp
