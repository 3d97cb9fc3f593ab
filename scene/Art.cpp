// The game's procedural art: every sprite is painted by code at whatever pixel size the
// backend asks for, so the art stays sharp at any display density and needs no image files.
// Painters work in fractions of their bitmap, never in fixed pixels; sprites meant to be
// tinted by the game (panel, buttons, icons, bubbles) are painted near white.
// Dependencies: platform/raster (shapes) and platform/font (ball numbers).
#include "scene/Art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/font.h"
#include "platform/raster.h"

namespace tp {

namespace {

using raster::Paint;

constexpr float kPi = 3.14159265f;

// Every value's colour as hue, saturation, lightness. Neighbours differ clearly in hue or
// lightness; the first ten are the ones seen most, so they get the cleanest hues, and later
// rounds run deeper, then softer, versions of the wheel. None is dark enough to lose the
// white number, none as dark as the backdrop.
struct Hsl3 {
  float h, s, l;
};
constexpr Hsl3 kBallHsl[kBallSpriteCount] = {
    {345, 0.85f, 0.62f},  // 2      pink
    {28, 0.95f, 0.56f},   // 4      orange
    {150, 0.62f, 0.47f},  // 8      green
    {210, 0.90f, 0.58f},  // 16     blue
    {270, 0.80f, 0.64f},  // 32     violet
    {45, 0.92f, 0.52f},   // 64     gold
    {3, 0.82f, 0.58f},    // 128    red
    {178, 0.72f, 0.42f},  // 256    teal
    {238, 0.72f, 0.64f},  // 512    periwinkle
    {312, 0.68f, 0.58f},  // 1024   magenta
    {200, 0.95f, 0.44f},  // 2048   ocean
    {288, 0.62f, 0.48f},  // 4096   plum
    {36, 1.00f, 0.50f},   // 8192   amber
    {352, 0.78f, 0.47f},  // 16K    crimson
    {165, 0.78f, 0.37f},  // 32K    jade
    {228, 0.75f, 0.56f},  // 64K    royal blue
    {325, 0.80f, 0.50f},  // 128K   raspberry
    {100, 0.58f, 0.45f},  // 256K   leaf
    {16, 0.90f, 0.54f},   // 512K   tangerine
    {262, 0.62f, 0.54f},  // 1M     lavender
    {186, 0.85f, 0.39f},  // 2M     deep cyan
    {122, 0.52f, 0.58f},  // 4M     soft green
    {300, 0.58f, 0.56f},  // 8M     orchid
    {24, 0.80f, 0.64f},   // 16M    apricot
    {216, 0.72f, 0.45f},  // 32M    cobalt
    {8, 0.76f, 0.66f},    // 64M    salmon
    {160, 0.60f, 0.52f},  // 128M   sea green
    {335, 0.72f, 0.66f},  // 256M   rose
    {250, 0.85f, 0.67f},  // 512M   lilac
    {46, 1.00f, 0.60f},   // 1G     bright gold
};

Color MakeBallColor(int value) {
  const Hsl3& c = kBallHsl[value];
  return raster::Hsl(c.h, c.s, c.l);
}

Vec2 Centre(const Bitmap& b) {
  return {static_cast<float>(b.width) * 0.5f, static_cast<float>(b.height) * 0.5f};
}
float W(const Bitmap& b) {
  return static_cast<float>(b.width);
}
float H(const Bitmap& b) {
  return static_cast<float>(b.height);
}

const Color kWhite{1, 1, 1, 1};
Color White(float alpha) {
  return {1, 1, 1, alpha};
}

// Text with a soft drop shadow and an outline, centred at (x, y).
void OutlinedText(Bitmap& b, const std::string& text, float px, float x, float y, Color fill,
                  Color outline, float outlineWidth) {
  const Font& font = Font::Default();
  const int pad = static_cast<int>(std::ceil(outlineWidth)) + 2;
  const TextImage img = font.Render(text, px, TextAlign::Center, 0, pad);
  if (img.bitmap.width == 0) return;
  const int ix = static_cast<int>(std::lround(x - img.anchorX));
  const int iy = static_cast<int>(std::lround(y - img.anchorY));
  const Bitmap thick = raster::DilateMask(img.bitmap, outlineWidth);
  const int drop = std::max(1, static_cast<int>(std::lround(outlineWidth * 0.8f)));
  raster::CompositeMask(b, thick, ix, iy + drop, raster::WithAlpha(outline, outline.a * 0.5f));
  raster::CompositeMask(b, thick, ix, iy, outline);
  raster::CompositeMask(b, img.bitmap, ix, iy, fill);
}

void PaintBall(Bitmap& b, int value) {
  const Color base = BallColor(value);
  const Vec2 c = Centre(b);
  const float r = std::min(W(b), H(b)) * 0.5f - 0.75f;
  if (r <= 1.f) return;
  // Body: lit from the upper left, falling off to a deeper shade at the rim.
  Paint body = Paint::Radial(c + Vec2{-0.32f * r, -0.38f * r}, 1.45f * r,
                             raster::Lighten(base, 0.28f), raster::Darken(base, 0.38f));
  body.With(0.45f, base);
  raster::FillCircle(b, c, r, body);
  // Light bounced up from below keeps the lower half from going flat.
  raster::FillEllipse(b, c + Vec2{0, 0.55f * r}, {0.55f * r, 0.28f * r},
                      Paint::Solid(raster::WithAlpha(raster::Lighten(base, 0.5f), 0.28f)),
                      0.35f * r);
  // Darker rim.
  raster::StrokeCircle(b, c, r - 0.045f * r, 0.09f * r,
                       Paint::Solid(raster::WithAlpha(raster::Darken(base, 0.55f), 0.55f)),
                       std::max(1.f, 0.05f * r));
  // Gloss: a soft band over the top and a small bright spot.
  Paint gloss =
      Paint::Linear(c + Vec2{0, -0.9f * r}, c + Vec2{0, -0.1f * r}, White(0.62f), White(0.0f));
  raster::FillEllipse(b, c + Vec2{0, -0.5f * r}, {0.66f * r, 0.4f * r}, gloss,
                      std::max(1.f, 0.05f * r));
  raster::FillEllipse(b, c + Vec2{-0.42f * r, -0.5f * r}, {0.13f * r, 0.09f * r},
                      Paint::Solid(White(0.8f)), std::max(1.f, 0.06f * r));

  // The face number: as large as fits the ball, smaller for longer strings.
  const std::string face = BallFaceText(value);
  const Font& font = Font::Default();
  const float unitWidth = font.Width(face, 100.f) / 100.f;
  if (unitWidth <= 0.f) return;
  const float px = std::min(0.98f * r, 1.48f * r / unitWidth);
  const float outline = std::max(1.f, px * 0.075f);
  OutlinedText(b, face, px, c.x, c.y + 0.02f * r, kWhite,
               raster::WithAlpha(raster::Darken(base, 0.6f), 0.85f), outline);
}

// A thin soft white ring at the sprite's edge: at scale 0.12 it hugs a ball, larger it
// stands clear of it as a selection mark.
void PaintRing(Bitmap& b) {
  const Vec2 c = Centre(b);
  const float s = std::min(W(b), H(b));
  const float r = 0.468f * s;
  raster::StrokeCircle(b, c, r, 0.05f * s, Paint::Solid(White(0.35f)), 0.028f * s);
  raster::StrokeCircle(b, c, r, 0.026f * s, Paint::Solid(White(0.95f)), std::max(1.f, 0.006f * s));
}

// A cartoon hand pointing up with its index finger; the fingertip is at the top centre.
void PaintFinger(Bitmap& b) {
  const float w = W(b), h = H(b);
  const float u = std::min(w / 1.2f, h / 1.5f);  // pixels per world unit of the sprite
  auto P = [&](float x, float y) { return Vec2{w * 0.5f + x * u, h * 0.5f + y * u}; };
  // The parts in pixels, worked out once for every pixel's distance.
  struct Box {
    Vec2 at;
    float w, h, r;
  };
  auto rect = [&](float x0, float y0, float x1, float y1, float r) {
    return Box{P(x0, y0), (x1 - x0) * u, (y1 - y0) * u, r * u};
  };
  auto sdBox = [](Vec2 p, const Box& k) {
    return raster::SdRoundRect(p, k.at.x, k.at.y, k.w, k.h, k.r);
  };
  const Vec2 indexA = P(-0.06f, -0.56f), indexB = P(-0.06f, 0.02f);
  const Vec2 thumbA = P(-0.3f, 0.04f), thumbB = P(-0.08f, 0.24f);
  const Vec2 knuckles[3] = {P(0.1f, -0.1f), P(0.22f, -0.12f), P(0.34f, -0.08f)};
  const float indexR = 0.125f * u, knuckleR = 0.1f * u, thumbR = 0.11f * u;
  const Box fist = rect(-0.2f, -0.1f, 0.44f, 0.44f, 0.2f);
  const Box cuffBox = rect(-0.22f, 0.4f, 0.46f, 0.68f, 0.07f);
  auto hand = [&](float x, float y) {
    const Vec2 p{x, y};
    float d = raster::SdSegment(p, indexA, indexB) - indexR;  // index
    d = std::min(d, sdBox(p, fist));                          // fist
    for (const Vec2& k : knuckles) d = std::min(d, raster::SdCircle(p, k, knuckleR));
    d = std::min(d, raster::SdSegment(p, thumbA, thumbB) - thumbR);  // thumb
    return d;
  };
  auto cuff = [&](float x, float y) { return sdBox({x, y}, cuffBox); };
  // The hand's shadow, outline and face, then the cuff's outline and face.
  auto layer = [&](int i, float x, float y) {
    switch (i) {
      case 0:
        return hand(x - 0.04f * u, y - 0.05f * u) - 0.03f * u;
      case 1:
        return hand(x, y) - 0.04f * u;
      case 2:
        return hand(x, y);
      case 3:
        return cuff(x, y) - 0.04f * u;
      default:
        return cuff(x, y);
    }
  };
  // Every layer through one copy of the fill's loop.
  auto fill = [&](int i, const Paint& paint, float feather) {
    raster::FillShape(
        b, 0, 0, w, h, [&](float x, float y) { return layer(i, x, y); }, paint, feather);
  };
  const Color ink = Color::Rgb(0x2A2350);
  // Shadow, outline, then the hand, lit from the upper left.
  fill(0, Paint::Solid({0.03f, 0.02f, 0.12f, 0.35f}), 0.08f * u);
  fill(1, Paint::Solid(ink), 1.f);
  fill(2,
       Paint::Linear(P(-0.3f, -0.5f), P(0.4f, 0.45f), Color::Rgb(0xFFF6EE), Color::Rgb(0xF1C4A0)),
       1.f);
  // Creases between the folded fingers, the thumb's edge and a nail on the fingertip.
  const Paint crease = Paint::Solid({0.62f, 0.38f, 0.32f, 0.6f});
  for (float fx : {0.16f, 0.28f})
    raster::StrokeLine(b, P(fx, -0.1f), P(fx, 0.04f), 0.025f * u, crease);
  raster::StrokeLine(b, P(-0.2f, 0.1f), P(-0.02f, 0.27f), 0.025f * u, crease);
  raster::FillEllipse(b, P(-0.06f, -0.53f), {0.07f * u, 0.055f * u}, Paint::Solid(White(0.75f)));
  // The sleeve cuff at the wrist.
  fill(3, Paint::Solid(ink), 1.f);
  fill(4, Paint::Linear(P(0, 0.4f), P(0, 0.68f), Color::Rgb(0x6D8BFF), Color::Rgb(0x3B4BC8)), 1.f);
}

// The board backdrop: a deep blue to purple gradient with a soft glow behind the columns
// and a few faint motes. Written per pixel because it covers the whole screen, painted for
// the screen's shape: on one wider than 9:16 the glow keeps the size of the play column in
// its middle.
void PaintBackground(Bitmap& b) {
  const float w = W(b), h = H(b);
  const Color top = Color::Rgb(0x2A1B5E), middle = Color::Rgb(0x1D2466),
              bottom = Color::Rgb(0x101A45);
  const Color glow = Color::Rgb(0x4A3A9A);
  const float glowR = std::min(w, h * (9.f / 16.f)) * 0.9f;
  // Per column: the glow's x term and the side vignette; per row: the gradient and y term.
  std::vector<float> glowX(static_cast<size_t>(b.width)), shade(static_cast<size_t>(b.width));
  for (int x = 0; x < b.width; ++x) {
    const float dx = (static_cast<float>(x) + 0.5f - w * 0.5f) / glowR;
    const float edge = std::fabs((static_cast<float>(x) + 0.5f) / w - 0.5f) * 2.f;
    glowX[static_cast<size_t>(x)] = dx * dx;
    shade[static_cast<size_t>(x)] = 255.f * (1.f - 0.25f * edge * edge * edge);
  }
  for (int y = 0; y < b.height; ++y) {
    const float t = (static_cast<float>(y) + 0.5f) / h;
    const Color row = t < 0.5f ? raster::Mix(top, middle, t * 2.f)
                               : raster::Mix(middle, bottom, (t - 0.5f) * 2.f);
    const float dy = (static_cast<float>(y) + 0.5f - h * 0.3f) / (glowR * 1.2f);
    uint8_t* p = &b.pixels[static_cast<size_t>(y) * b.width * 4];
    for (int x = 0; x < b.width; ++x, p += 4) {
      const float g = std::max(0.f, 1.f - (glowX[static_cast<size_t>(x)] + dy * dy));
      const float k = 0.45f * g * g, v = shade[static_cast<size_t>(x)];
      p[0] = static_cast<uint8_t>(std::min(255.f, (row.r + (glow.r - row.r) * k) * v) + 0.5f);
      p[1] = static_cast<uint8_t>(std::min(255.f, (row.g + (glow.g - row.g) * k) * v) + 0.5f);
      p[2] = static_cast<uint8_t>(std::min(255.f, (row.b + (glow.b - row.b) * k) * v) + 0.5f);
      p[3] = 255;
    }
  }
  // Motes at fixed places so that every size paints the same picture.
  constexpr float kMotes[][3] = {{0.08f, 0.12f, 0.004f}, {0.91f, 0.07f, 0.003f},
                                 {0.17f, 0.52f, 0.003f}, {0.86f, 0.44f, 0.005f},
                                 {0.05f, 0.83f, 0.004f}, {0.94f, 0.78f, 0.003f},
                                 {0.52f, 0.04f, 0.003f}, {0.31f, 0.93f, 0.003f},
                                 {0.72f, 0.95f, 0.004f}, {0.63f, 0.62f, 0.002f}};
  for (const auto& s : kMotes)
    raster::FillCircle(b, {s[0] * w, s[1] * h}, std::max(0.8f, s[2] * h),
                       Paint::Solid(White(0.22f)), std::max(1.f, s[2] * h));
}

// A translucent soap bubble; painted white so the game can tint it.
void PaintBubble(Bitmap& b) {
  const Vec2 c = Centre(b);
  const float r = std::min(W(b), H(b)) * 0.5f - 1.f;
  if (r <= 1.f) return;
  Paint fill = Paint::Radial(c, r, White(0.04f), White(0.22f));
  fill.With(0.7f, White(0.08f));
  raster::FillCircle(b, c, r, fill);
  raster::StrokeCircle(b, c, r - 0.03f * r, 0.06f * r, Paint::Solid(White(0.45f)));
  raster::StrokeArc(b, c, r * 0.72f, 0.1f * r, kPi * 1.05f, kPi * 1.42f, Paint::Solid(White(0.7f)),
                    std::max(1.f, 0.04f * r));
  raster::FillCircle(b, c + Vec2{0.42f * r, -0.5f * r}, 0.07f * r, Paint::Solid(White(0.6f)));
}

// A rounded panel filling its rect; corners follow the shorter side so any shape of rect works.
void PaintPanel(Bitmap& b) {
  const float w = W(b), h = H(b);
  const float s = std::min(w, h);
  const float radius = std::min(0.3f * s, 0.1f * s + 0.03f * std::max(w, h));
  const float lip = std::max(1.f, 0.035f * s);  // the darker edge that gives it some depth
  raster::FillRoundRect(b, 0.5f, 0.5f, w - 1.f, h - 1.f, radius,
                        Paint::Solid(Color::Rgb(0xB8BEDD)));
  Paint face = Paint::Linear({0, 0}, {0, h}, kWhite, Color::Rgb(0xE7EAF6));
  raster::FillRoundRect(b, 0.5f, 0.5f, w - 1.f, h - 1.f - lip, radius, face);
  raster::StrokeRoundRect(b, 0.5f + lip * 0.5f, 0.5f + lip * 0.5f, w - 1.f - lip,
                          h - 1.f - lip * 1.5f, std::max(0.f, radius - lip * 0.5f),
                          std::max(1.f, lip * 0.5f), Paint::Solid(White(0.8f)));
}

// A flat white square: tinted by its image, it shades the whole screen to its very corners
// (a rounded panel would leave them bright).
void PaintShade(Bitmap& b) {
  std::fill(b.pixels.begin(), b.pixels.end(), uint8_t{255});
}

// The top bar: a dark translucent band that fades downwards, with a light line at its foot.
void PaintBarBack(Bitmap& b) {
  const float w = W(b), h = H(b);
  const Color a = Color::Rgb(0x0C0A2A, 0.9f), c = Color::Rgb(0x1A1850, 0.6f);
  for (int y = 0; y < b.height; ++y) {
    const Color row = raster::Mix(a, c, (static_cast<float>(y) + 0.5f) / h);
    for (int x = 0; x < b.width; ++x) raster::BlendPixel(b, x, y, row);
  }
  const float line = std::max(1.f, h * 0.03f);
  raster::FillShape(
      b, 0, h - line * 2.f, w, h,
      [&](float, float y) { return std::fabs(y - (h - line)) - line * 0.5f; },
      Paint::Linear({0, 0}, {w, 0}, Color::Rgb(0x8C7CFF, 0.0f), Color::Rgb(0x8C7CFF, 0.0f))
          .With(0.5f, Color::Rgb(0xB9AEFF, 0.8f)),
      1.f);
}

// A round button face with a lip below it, near white so the game can tint it.
void PaintButtonRound(Bitmap& b) {
  const Vec2 c = Centre(b);
  const float r = std::min(W(b), H(b)) * 0.5f - 1.f;
  if (r <= 1.f) return;
  const float lip = 0.08f * r;
  const Vec2 face = c + Vec2{0, -lip * 0.5f};
  const float fr = r - lip * 0.5f;
  raster::FillCircle(b, c + Vec2{0, lip * 0.5f}, fr, Paint::Solid(Color::Rgb(0xA9B0D6)));
  raster::FillCircle(
      b, face, fr,
      Paint::Linear(face + Vec2{0, -fr}, face + Vec2{0, fr}, kWhite, Color::Rgb(0xDCE1F2)));
  raster::FillEllipse(b, face + Vec2{0, -0.48f * fr}, {0.62f * fr, 0.34f * fr},
                      Paint::Linear(face + Vec2{0, -0.85f * fr}, face + Vec2{0, -0.1f * fr},
                                    White(0.9f), White(0.f)),
                      std::max(1.f, 0.05f * fr));
}

// A circular arrow turning clockwise, white.
void PaintRestartIcon(Bitmap& b) {
  const Vec2 c = Centre(b);
  const float s = std::min(W(b), H(b));
  const float r = 0.3f * s, width = 0.11f * s;
  const float start = -kPi * 0.5f + 0.45f, end = -kPi * 0.5f + 2.f * kPi - 0.75f;
  raster::StrokeArc(b, c, r, width, start, end, Paint::Solid(kWhite));
  // Arrowhead at the start of the arc, pointing along the turn.
  const Vec2 tip = c + Vec2{std::cos(start), std::sin(start)} * r;
  const Vec2 dir{-std::sin(start), std::cos(start)};  // clockwise tangent in y-down
  const Vec2 out{std::cos(start), std::sin(start)};
  const float head = 0.17f * s;
  const Vec2 pts[3] = {tip + dir * (head * 0.9f), tip - dir * (head * 0.35f) + out * head,
                       tip - dir * (head * 0.35f) - out * head};
  raster::FillPolygon(b, pts, Paint::Solid(kWhite));
}

// A hammer tilted to the right, white with soft grey detail for depth.
void PaintHammerIcon(Bitmap& b) {
  const Vec2 c = Centre(b);
  const float s = std::min(W(b), H(b));
  const float turn = 40.f * kPi / 180.f;
  const float cs = std::cos(turn), sn = std::sin(turn);
  // Shapes are laid out upright in units of the icon's side, then turned about the centre.
  auto local = [&](float x, float y) {
    const float dx = x - c.x, dy = y - c.y;
    return Vec2{(dx * cs + dy * sn) / s, (-dx * sn + dy * cs) / s};
  };
  auto box = [](Vec2 p, float x0, float y0, float x1, float y1, float r) {
    return raster::SdRoundRect(p, x0, y0, x1 - x0, y1 - y0, r);
  };
  // The handle, the grip and the head in white, then the striking face and a band on the
  // grip a little darker.
  auto layer = [&](int i, float x, float y) __attribute__((always_inline)) {
    const Vec2 p = local(x, y);
    switch (i) {
      case 0:
        return (raster::SdSegment(p, {0, -0.12f}, {0, 0.38f}) - 0.055f) * s;
      case 1:
        return box(p, -0.075f, 0.2f, 0.075f, 0.42f, 0.06f) * s;
      case 2:
        return std::min(box(p, -0.26f, -0.34f, 0.22f, -0.14f, 0.035f),
                        box(p, -0.34f, -0.37f, -0.2f, -0.11f, 0.03f)) *
               s;
      case 3:
        return box(p, -0.34f, -0.37f, -0.28f, -0.11f, 0.02f) * s;
      default:
        return box(p, -0.075f, 0.27f, 0.075f, 0.3f, 0.0f) * s;
    }
  };
  // Each layer's upright extent: its fill looks only at the tiles near it, which pays for the
  // shared loop's choice of layer at every pixel. They are tiles of the same grid as a fill
  // over the whole icon (FillShape's 8-pixel tiles start feather + 1 pixels before its left
  // and top), and the tiles left out have their centres more than kReach pixels from the
  // layer, beyond the 7 at which a fill skips a tile: the pixels are the same.
  constexpr float kExtent[5][4] = {{-0.055f, -0.175f, 0.055f, 0.435f},
                                   {-0.075f, 0.2f, 0.075f, 0.42f},
                                   {-0.34f, -0.37f, 0.22f, -0.11f},
                                   {-0.34f, -0.37f, -0.28f, -0.11f},
                                   {-0.075f, 0.27f, 0.075f, 0.3f}};
  constexpr float kTile = 8.f, kPad = 2.f, kReach = 16.f;
  const Paint white = Paint::Solid(kWhite), shade = Paint::Solid({0.55f, 0.6f, 0.76f, 0.55f});
  // Every layer through one copy of the fill's loop.
  for (int i = 0; i < 5; ++i) {
    const float* e = kExtent[i];
    float x0 = W(b), y0 = H(b), x1 = 0, y1 = 0;
    for (const float lx : {e[0], e[2]})
      for (const float ly : {e[1], e[3]}) {
        const float x = c.x + s * (lx * cs - ly * sn), y = c.y + s * (lx * sn + ly * cs);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    auto down = [&](float v) {
      return std::max(0.f, kTile * std::floor((v - kReach) / kTile)) + kPad;
    };
    auto up = [&](float v) { return kTile * std::ceil((v + kReach) / kTile) - kPad; };
    raster::FillShape(
        b, down(x0), down(y0), up(x1),
        up(y1), [&](float x, float y) __attribute__((always_inline)) { return layer(i, x, y); },
        i < 3 ? white : shade);
  }
}

// A faint track behind a column, brightest at the top where the balls hang.
void PaintColumnGuide(Bitmap& b) {
  const float w = W(b), h = H(b);
  const float x = w * 0.08f, cw = w * 0.84f;
  Paint fill = Paint::Linear({0, 0}, {0, h}, White(0.075f), White(0.0f));
  fill.With(0.6f, White(0.035f));
  raster::FillRoundRect(b, x, 0.5f, cw, h - 1.f, cw * 0.5f, fill);
  Paint edge = Paint::Linear({0, 0}, {0, h}, White(0.1f), White(0.0f));
  raster::StrokeRoundRect(b, x, 0.5f, cw, h - 1.f, cw * 0.5f, std::max(1.f, w * 0.015f), edge);
}

// The launcher cradle under the waiting ball.
void PaintShooterBase(Bitmap& b) {
  const float w = W(b), h = H(b);
  const float r = h * 0.45f;
  raster::FillRoundRect(b, w * 0.02f, h * 0.18f, w * 0.96f, h * 0.8f, r,
                        Paint::Solid({0.02f, 0.02f, 0.1f, 0.45f}), std::max(1.f, h * 0.08f));
  raster::FillRoundRect(
      b, w * 0.04f, h * 0.1f, w * 0.92f, h * 0.72f, r,
      Paint::Linear({0, h * 0.1f}, {0, h * 0.82f}, Color::Rgb(0x7C8CFF), Color::Rgb(0x3A3C9E)));
  raster::StrokeRoundRect(b, w * 0.06f, h * 0.14f, w * 0.88f, h * 0.64f, r * 0.85f,
                          std::max(1.f, h * 0.05f),
                          Paint::Linear({0, h * 0.1f}, {0, h * 0.6f}, White(0.55f), White(0.0f)));
  // The socket the ball sits in.
  raster::FillEllipse(b, {w * 0.5f, h * 0.3f}, {w * 0.3f, h * 0.16f},
                      Paint::Solid({0.08f, 0.07f, 0.3f, 0.6f}), std::max(1.f, h * 0.04f));
}

// The sprites after the balls, in the order they are registered.
struct ArtRow {
  const char* name;
  Vec2 size;
  void (*paint)(Bitmap&);
  SpriteId Art::*id;
  // Smooth enough to be painted at half size (the backdrop), and a flat shade at next to none.
  float detail = 1;
};
constexpr ArtRow kArtRows[] = {
    {"ring", {9.5f, 9.5f}, PaintRing, &Art::ring},
    {"finger", {1.2f, 1.5f}, PaintFinger, &Art::finger},
    {"background", {6.75f, 12.f}, PaintBackground, &Art::background, 0.5f},
    {"bubble", {1.6f, 1.6f}, PaintBubble, &Art::bubble},
    {"panel", {1.f, 1.f}, PaintPanel, &Art::panel},
    {"shade", {1.f, 1.f}, PaintShade, &Art::shade, 1.f / 64},
    {"barBack", {6.75f, 1.2f}, PaintBarBack, &Art::barBack},
    {"buttonRound", {1.f, 1.f}, PaintButtonRound, &Art::buttonRound},
    {"iconRestart", {1.f, 1.f}, PaintRestartIcon, &Art::iconRestart},
    {"iconHammer", {1.f, 1.f}, PaintHammerIcon, &Art::iconHammer},
    {"columnGuide", {1.2f, 9.f}, PaintColumnGuide, &Art::columnGuide},
    {"shooterBase", {1.6f, 0.6f}, PaintShooterBase, &Art::shooterBase},
};

}  // namespace

std::string BallFaceText(int value) {
  if (value < 0) return "";
  const int exponent = value + 1;                            // the face shows 2^exponent
  if (exponent < 14) return std::to_string(1u << exponent);  // up to 8192: every digit
  static constexpr const char* kSuffix[] = {"K", "M", "G", "T", "P", "E"};
  const int step = std::min((exponent - 10) / 10, 5);  // 2^14..2^19 read in K, then M...
  const int rest = exponent - 10 * (step + 1);
  return std::to_string(1ull << std::min(rest, 62)) + kSuffix[step];
}

Color BallColor(int value) {
  return MakeBallColor(std::clamp(value, 0, kBallSpriteCount - 1));
}

Art RegisterArt(Sprites& sprites) {
  Art art;
  const float ball = 1.1f;
  for (int v = 0; v < kBallSpriteCount; ++v)
    art.balls.push_back(sprites.Add(
        SpriteDef{"ball" + std::to_string(v), {ball, ball}, [v](Bitmap& b) { PaintBall(b, v); }}));
  for (const ArtRow& r : kArtRows)
    art.*r.id = sprites.Add(SpriteDef{r.name, r.size, r.paint, r.detail});
  return art;
}

}  // namespace tp
