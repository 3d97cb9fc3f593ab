// Painting on Bitmaps: anti-aliased shapes, gradients and alpha-over compositing, for the
// procedural sprites. Every shape is a signed distance in pixels turned into coverage, so
// one `feather` knob gives both the 1-pixel edge and soft glows and shadows.
// Coordinates are bitmap pixels, origin top left, y down; pixel (i, j) has its centre at
// (i + 0.5, j + 0.5). Bitmaps hold straight alpha; all blending is "source over".
// Limits: single-threaded, float maths per pixel (meant for sprites rasterised once, not
// per frame). Dependencies: the standard library and the engine's Bitmap/Color/Vec2.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/math.h"
#include "platform/render.h"

namespace tp::raster {

// What a shape is filled with: a flat colour or a gradient of up to four stops.
struct Paint {
  enum class Kind : uint8_t { Solid, Linear, Radial };
  struct Stop {
    float at = 0;
    Color color{};
  };
  Kind kind = Kind::Solid;
  Stop stops[4]{};
  int stopCount = 1;
  Vec2 from{}, to{};  // linear: the line the stops run along
  Vec2 centre{};      // radial
  float radius = 1;   // radial: where the last stop sits

  static Paint Solid(Color c);
  static Paint Linear(Vec2 from, Vec2 to, Color a, Color b);
  static Paint Radial(Vec2 centre, float radius, Color inner, Color outer);
  // Adds a stop between the ends (at in 0..1, kept sorted); at most four in all.
  Paint& With(float at, Color c);
  Color At(float x, float y) const;
};

// Straight-alpha "over": blends c (with its alpha times coverage) onto pixel (x, y).
void BlendPixel(Bitmap& bitmap, int x, int y, Color c, float coverage = 1.f);
// BlendPixel of c at full coverage on pixels x0 to x1 - 1 of row y (all in the bitmap), the
// same bytes at a fraction of the work: where nothing shows through, one copy a pixel.
void BlendRow(Bitmap& bitmap, int x0, int x1, int y, Color c);
void Clear(Bitmap& bitmap, Color c = {0, 0, 0, 0});

// Edge coverage from a signed distance (negative inside), blurred over `feather` pixels.
inline float Coverage(float distance, float feather) {
  return std::clamp(0.5f - distance / std::max(feather, 1e-3f), 0.f, 1.f);
}

// The general fill: `sdf(x, y)` gives the signed distance in pixels at a pixel centre.
// Only pixels within the box (x0, y0)-(x1, y1), widened by the feather, are visited. The
// distance must not change faster than one pixel per pixel (true of exact distances and of
// their unions, intersections and offsets): 8x8 tiles are classified by the distance at
// their centre, so tiles far outside are skipped and tiles deep inside skip the distance.
template <class Sdf>
void FillShape(Bitmap& bitmap, float x0, float y0, float x1, float y1, Sdf&& sdf,
               const Paint& paint, float feather = 1.f) {
  constexpr int kTile = 8;
  const float pad = feather + 1.f;
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - pad)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - pad)));
  const int ix1 = std::min(bitmap.width, static_cast<int>(std::ceil(x1 + pad)));
  const int iy1 = std::min(bitmap.height, static_cast<int>(std::ceil(y1 + pad)));
  const bool solid = paint.kind == Paint::Kind::Solid;
  // A flat colour or a gradient straight down is one colour along a row: the tiles deep
  // inside take it once a row instead of once a pixel (large panels are mostly such tiles).
  const bool rowPaint = solid || (paint.kind == Paint::Kind::Linear && paint.from.x == paint.to.x);
  const float margin = kTile * 0.7072f + feather * 0.5f + 1.f;
  for (int ty = iy0; ty < iy1; ty += kTile) {
    const int ty1 = std::min(iy1, ty + kTile);
    for (int tx = ix0; tx < ix1; tx += kTile) {
      const int tx1 = std::min(ix1, tx + kTile);
      const float d = sdf(static_cast<float>(tx + tx1) * 0.5f, static_cast<float>(ty + ty1) * 0.5f);
      if (d > margin) continue;
      const bool inside = d < -margin;
      if (inside && rowPaint) {
        for (int y = ty; y < ty1; ++y)
          BlendRow(bitmap, tx, tx1, y,
                   solid ? paint.stops[0].color
                         : paint.At(static_cast<float>(tx) + 0.5f, static_cast<float>(y) + 0.5f));
        continue;
      }
      for (int y = ty; y < ty1; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (int x = tx; x < tx1; ++x) {
          const float px = static_cast<float>(x) + 0.5f;
          const float cov = inside ? 1.f : Coverage(sdf(px, py), feather);
          if (cov <= 0.f) continue;
          BlendPixel(bitmap, x, y, solid ? paint.stops[0].color : paint.At(px, py), cov);
        }
      }
    }
  }
}

// FillShape with the distance behind a plain function: one copy of the loop for every shape
// that goes through it, where each FillShape<Sdf> is a loop of its own, about 0.8 KB of the
// page's code before compression. For art painted now and then (the celebration's): a call a
// pixel costs a little time.
using SdfFunction = float (*)(const void* shape, float x, float y);
void FillShapeBy(Bitmap& bitmap, float x0, float y0, float x1, float y1, SdfFunction sdf,
                 const void* shape, const Paint& paint, float feather = 1.f);

// Signed distances, usable on their own to build shapes (min = union, max = intersection).
float SdCircle(Vec2 p, Vec2 centre, float radius);
float SdEllipse(Vec2 p, Vec2 centre, Vec2 radii);  // an approximation, good near the edge
float SdRoundRect(Vec2 p, float x, float y, float w, float h, float radius);
float SdSegment(Vec2 p, Vec2 a, Vec2 b);  // distance to the segment (unsigned)
// Distance to an arc of a circle from angle a0 to a1 (radians, y down, clockwise), unsigned.
float SdArc(Vec2 p, Vec2 centre, float radius, float a0, float a1);
// Signed distance to a simple polygon (even-odd inside test).
float SdPolygon(Vec2 p, std::span<const Vec2> points);

void FillCircle(Bitmap& b, Vec2 centre, float radius, const Paint& paint, float feather = 1.f);
void FillEllipse(Bitmap& b, Vec2 centre, Vec2 radii, const Paint& paint, float feather = 1.f);
// A ring whose stroke of `width` is centred on `radius`.
void StrokeCircle(Bitmap& b, Vec2 centre, float radius, float width, const Paint& paint,
                  float feather = 1.f);
void StrokeArc(Bitmap& b, Vec2 centre, float radius, float width, float a0, float a1,
               const Paint& paint, float feather = 1.f);
void FillRoundRect(Bitmap& b, float x, float y, float w, float h, float radius, const Paint& paint,
                   float feather = 1.f);
void StrokeRoundRect(Bitmap& b, float x, float y, float w, float h, float radius, float width,
                     const Paint& paint, float feather = 1.f);
// A thick line with round caps.
void StrokeLine(Bitmap& b, Vec2 a, Vec2 c, float width, const Paint& paint, float feather = 1.f);
void FillPolygon(Bitmap& b, std::span<const Vec2> points, const Paint& paint, float feather = 1.f);
// Fills the whole bitmap top to bottom.
void FillVerticalGradient(Bitmap& b, Color top, Color bottom);

// src over dst with src's top-left at (x, y), every src pixel multiplied by tint.
void Composite(Bitmap& dst, const Bitmap& src, int x, int y, Color tint = {});
// Draws a coverage mask (its alpha channel) in one colour at (x, y).
void CompositeMask(Bitmap& dst, const Bitmap& mask, int x, int y, Color color);
// Grows a mask's alpha by `radius` pixels (a disc-shaped maximum), for outlines.
Bitmap DilateMask(const Bitmap& mask, float radius);
// A box blur of the alpha channel, applied twice (close to a gaussian), for soft shadows.
Bitmap BlurMask(const Bitmap& mask, int radius);

// Copies colour from painted pixels into the fully transparent pixels beside them, so
// bilinear sampling of a straight-alpha texture does not pull dark fringes into edges.
void BleedEdges(Bitmap& b);
// Whether every pixel is fully opaque (a backend may then draw it without blending).
bool IsOpaque(const Bitmap& b);

// Colour helpers.
Color Mix(Color a, Color b, float t);
Color WithAlpha(Color c, float a);
Color Lighten(Color c, float amount);  // towards white, 0..1
Color Darken(Color c, float amount);   // towards black, 0..1
Color Hsl(float hueDegrees, float saturation, float lightness, float alpha = 1.f);

}  // namespace tp::raster
