// TrueType text on bitmaps through stb_truetype; see font.h.
#include "platform/font.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/raster.h"
#ifdef TP_FONT_IN_PROGRAM
#include <emscripten/console.h>
#endif

// The single-header library is not written for our warning set; keep its noise out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype_glyf.h"  // glyf outlines only (CMakeLists.txt)
#pragma GCC diagnostic pop

#ifdef TP_FONT_IN_PROGRAM
extern const unsigned char kTumbleplinkFont[];
extern const unsigned long kTumbleplinkFontSize;
#endif

namespace tp {

// The page builds this file for speed (apps/web/CMakeLists.txt) for the glyphs' rasterising
// and inking; the rest (the search for the font, the layout, the metrics) runs once a text
// or a glyph, and is kept small (clang's minsize, from Font::Impl on).
namespace {

// One glyph, w by h at sub-pixel shift, rasterised into `glyph` and its coverage put into the
// alpha of dst at (x, y); overlaps keep the inkier. The page builds this file for size
// (apps/web/CMakeLists.txt), where a vector's fill and std::max stay a call a byte: so the
// buffer is cleared by memset and the loop compares on its own.
void InkGlyph(const stbtt_fontinfo& info, std::vector<unsigned char>& glyph, int index, int w,
              int h, float scale, float shift, Bitmap& dst, int x, int y) {
  const size_t n = static_cast<size_t>(w) * h;
  if (glyph.size() < n) glyph.resize(n);
  std::memset(glyph.data(), 0, n);
  stbtt_MakeGlyphBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shift, 0, index);
  for (int j = 0; j < h; ++j) {
    uint8_t* a = &dst.pixels[(static_cast<size_t>(y + j) * dst.width + x) * 4 + 3];
    const unsigned char* g = glyph.data() + static_cast<size_t>(j) * w;
    for (int i = 0; i < w; ++i, a += 4)
      if (g[i] > *a) *a = g[i];
  }
}

// The text's colour: white, its coverage in the alpha (through a pointer: the vector's
// operator[] is a call too).
void Whiten(Bitmap& b) {
  uint8_t* p = b.pixels.data();
  for (size_t i = 0, n = b.pixels.size(); i < n; i += 4) p[i] = p[i + 1] = p[i + 2] = 255;
}

}  // namespace

struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
  float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;  // font units
};

namespace {

std::vector<std::string>& ExtraDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

// One code point from UTF-8; a malformed byte reads as U+FFFD and is skipped alone.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out.empty();
}

#ifndef TP_FONT_IN_PROGRAM
std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
#endif

float Scale(const stbtt_fontinfo& info, float px) {
  return stbtt_ScaleForMappingEmToPixels(&info, px);
}

// The kerning between two glyphs in a line, in pixels (none before a line's first glyph).
// The page's font is cut without its kerning tables (web/embed_font.py keeps neither kern nor
// GPOS, and LoadMemory says so if one comes back), so the page links no reader of them.
float Kern(const stbtt_fontinfo& info, int prev, int g, float scale) {
#ifdef TP_FONT_IN_PROGRAM
  static_cast<void>(info), static_cast<void>(prev), static_cast<void>(g), static_cast<void>(scale);
  return 0;
#else
  return prev ? static_cast<float>(stbtt_GetGlyphKernAdvance(&info, prev, g)) * scale : 0.f;
#endif
}

// The advance of one line, in pixels.
float LineWidth(const stbtt_fontinfo& info, std::string_view line, float scale) {
  float w = 0;
  int prev = 0;
  for (size_t i = 0; i < line.size();) {
    const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(NextCodepoint(line, i)));
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, g, &advance, &lsb);
    w += Kern(info, prev, g, scale);
    w += static_cast<float>(advance) * scale;
    prev = g;
  }
  return w;
}

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

void Font::AddSearchDir(std::string dir) {
  ExtraDirs().push_back(std::move(dir));
}

Font& Font::Default() {
  static Font font;
  static bool tried = false;
  if (tried) return font;
  tried = true;
#ifdef TP_FONT_IN_PROGRAM
  // The browser build carries the font inside the program (apps/web makes font_data.cpp):
  // a page has no font files, and reading none keeps the file and stream code out of its
  // download.
  // (Its one line goes to the console itself: stderr would bring the C library's streams
  // into the page for it.)
  if (!font.LoadMemory({kTumbleplinkFont, kTumbleplinkFont + kTumbleplinkFontSize}))
    emscripten_console_warn("tumbleplink: the font inside the program does not load");
  return font;
#else
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("TP_FONT"); env && *env) {
    std::error_code ec;
    candidates.push_back(std::filesystem::is_directory(env, ec)
                             ? (std::filesystem::path(env) / kDefaultFile).string()
                             : std::string(env));
  }
  if (const std::string dir = ExecutableDir(); !dir.empty())
    candidates.push_back((std::filesystem::path(dir) / "fonts" / kDefaultFile).string());
  for (const std::string& dir : ExtraDirs())
    candidates.push_back((std::filesystem::path(dir) / kDefaultFile).string());
  candidates.push_back(std::string("/usr/share/fonts/truetype/dejavu/") + kDefaultFile);
  for (const std::string& path : candidates)
    if (font.LoadFile(path)) return font;
  std::fprintf(stderr, "tumbleplink: font %s not found (set TP_FONT); text is not drawn\n",
               kDefaultFile);
  return font;
#endif
}

bool Font::LoadFile(const std::string& path) {
  std::vector<unsigned char> data;
  return ReadFile(path, data) && LoadMemory(std::move(data));
}

bool Font::LoadMemory(std::vector<unsigned char> ttf) {
  auto impl = std::make_unique<Impl>();
  impl->data = std::move(ttf);
  const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) return false;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  impl->ascent = static_cast<float>(ascent);
  impl->descent = static_cast<float>(descent);
  impl->lineGap = static_cast<float>(gap);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  impl->capHeight = stbtt_GetCodepointBox(&impl->info, 'H', &x0, &y0, &x1, &y1)
                        ? static_cast<float>(y1)
                        : impl->ascent * 0.7f;
#ifdef TP_FONT_IN_PROGRAM
  if (impl->info.kern || impl->info.gpos)
    emscripten_console_warn(
        "tumbleplink: the font inside the program has kerning the page does not read");
#endif
  impl->ok = true;
  impl_ = std::move(impl);
  return true;
}

bool Font::Loaded() const {
  return impl_->ok;
}

float Font::Width(std::string_view text, float px) const {
  if (!impl_->ok) return 0;
  float best = 0;
  for (std::string_view line : Lines(text, px))
    best = std::max(best, LineWidth(impl_->info, line, Scale(impl_->info, px)));
  return best;
}

float Font::CapHeight(float px) const {
  return impl_->ok ? impl_->capHeight * Scale(impl_->info, px) : 0.f;
}

float Font::LineHeight(float px) const {
  if (!impl_->ok) return 0;
  return (impl_->ascent - impl_->descent + impl_->lineGap) * Scale(impl_->info, px);
}

std::vector<std::string_view> Font::Lines(std::string_view text, float px, float maxWidth) const {
  std::vector<std::string_view> lines;
  const float scale = impl_->ok ? Scale(impl_->info, px) : 0.f;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (maxWidth <= 0.f || !impl_->ok || LineWidth(impl_->info, para, scale) <= maxWidth) {
      lines.push_back(para);
    } else {
      // Greedy: take words while the line fits; a line always takes at least one word.
      while (!para.empty()) {
        size_t fit = 0;  // the longest prefix ending at a word end that fits
        for (size_t pos = 0;;) {
          const size_t space = para.find(' ', pos);
          const size_t cut = space == std::string_view::npos ? para.size() : space;
          if (fit != 0 && LineWidth(impl_->info, para.substr(0, cut), scale) > maxWidth) break;
          fit = cut;
          if (space == std::string_view::npos) break;
          pos = space + 1;
        }
        lines.push_back(para.substr(0, fit));
        para.remove_prefix(fit);
        while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
      }
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

TextImage Font::Render(std::string_view text, float px, TextAlign align, float maxWidth,
                       int pad) const {
  TextImage out;
  if (!impl_->ok || px <= 0.f || text.empty()) return out;
  const stbtt_fontinfo& info = impl_->info;
  const float scale = Scale(info, px);
  const float lineHeight = LineHeight(px);
  const std::vector<std::string_view> lines = Lines(text, px, maxWidth);

  struct Placed {
    int glyph;
    int x, y;  // top left of the glyph's box in layout pixels
    int w, h;
    float shift;  // sub-pixel x
  };
  std::vector<Placed> placed;
  int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
  for (size_t li = 0; li < lines.size(); ++li) {
    const float width = LineWidth(info, lines[li], scale);
    float pen =
        align == TextAlign::Left ? 0.f : (align == TextAlign::Center ? -width * 0.5f : -width);
    const int baseline = static_cast<int>(std::lround(static_cast<float>(li) * lineHeight));
    int prev = 0;
    for (size_t i = 0; i < lines[li].size();) {
      const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(NextCodepoint(lines[li], i)));
      pen += Kern(info, prev, g, scale);
      prev = g;
      const float base = std::floor(pen);
      const float shift = pen - base;
      int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      stbtt_GetGlyphBitmapBoxSubpixel(&info, g, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
      int advance = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&info, g, &advance, &lsb);
      pen += static_cast<float>(advance) * scale;
      if (x1 <= x0 || y1 <= y0) continue;  // a space
      const int gx = static_cast<int>(base) + x0, gy = baseline + y0;
      placed.push_back({g, gx, gy, x1 - x0, y1 - y0, shift});
      minX = std::min(minX, gx);
      minY = std::min(minY, gy);
      maxX = std::max(maxX, gx + x1 - x0);
      maxY = std::max(maxY, gy + y1 - y0);
    }
  }
  if (placed.empty()) return out;

  out.bitmap = Bitmap(maxX - minX + 2 * pad, maxY - minY + 2 * pad);
  const int ox = pad - minX, oy = pad - minY;
  std::vector<unsigned char> glyph;
  for (const Placed& p : placed)
    InkGlyph(info, glyph, p.glyph, p.w, p.h, scale, p.shift, out.bitmap, p.x + ox, p.y + oy);
  Whiten(out.bitmap);
  const float capHeight = CapHeight(px);
  const float middle = (static_cast<float>(lines.size() - 1) * lineHeight - capHeight) * 0.5f;
  out.anchorX = static_cast<float>(ox);
  out.anchorY = static_cast<float>(oy) + middle;
  return out;
}

void Font::Draw(Bitmap& dst, std::string_view text, float px, float x, float y, Color color,
                TextAlign align, float maxWidth) const {
  const TextImage img = Render(text, px, align, maxWidth);
  if (img.bitmap.width == 0) return;
  raster::CompositeMask(dst, img.bitmap, static_cast<int>(std::lround(x - img.anchorX)),
                        static_cast<int>(std::lround(y - img.anchorY)), color);
}

}  // namespace tp
