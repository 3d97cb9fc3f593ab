// Painting primitives on straight-alpha bitmaps; see raster.h.
#include "platform/raster.h"

#include <vector>

namespace tp {

// Here, in a file built for speed, the vector's fill becomes one memset.
Bitmap::Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}

}  // namespace tp

namespace tp::raster {

namespace {

constexpr float kInv255 = 1.f / 255.f;
constexpr float kTwoPi = 6.28318530718f;

uint8_t ToByte(float v) {
  // The cast truncates, so adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

float Length(Vec2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}
float Dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.y * b.y;
}

Color Scaled(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a * k};
}
Color Sum(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

}  // namespace

Paint Paint::Solid(Color c) {
  Paint p;
  p.stops[0] = {0, c};
  return p;
}

Paint Paint::Linear(Vec2 from, Vec2 to, Color a, Color b) {
  Paint p;
  p.kind = Kind::Linear;
  p.from = from;
  p.to = to;
  p.stops[0] = {0, a};
  p.stops[1] = {1, b};
  p.stopCount = 2;
  return p;
}

Paint Paint::Radial(Vec2 centre, float radius, Color inner, Color outer) {
  Paint p;
  p.kind = Kind::Radial;
  p.centre = centre;
  // The floor keeps At from dividing by zero.
  p.radius = std::max(radius, 1e-3f);
  p.stops[0] = {0, inner};
  p.stops[1] = {1, outer};
  p.stopCount = 2;
  return p;
}

// Keeps the stops sorted by position, which At relies on: later stops shift up by one until the
// new one fits. With stops at 0 and 1, adding 0.5 moves the last to index 2 and fills index 1. A
// stop at an occupied position goes after the one there, which makes a hard colour step. Once four
// stops are set, further ones are ignored.
Paint& Paint::With(float at, Color c) {
  if (stopCount >= 4) return *this;
  int i = stopCount++;
  while (i > 0 && stops[i - 1].at > at) {
    stops[i] = stops[i - 1];
    --i;
  }
  stops[i] = {at, c};
  return *this;
}

Color Paint::At(float x, float y) const {
  if (kind == Kind::Solid || stopCount == 1) return stops[0].color;
  float t = 0;
  if (kind == Kind::Linear) {
    const Vec2 d = to - from;
    const float len2 = Dot(d, d);
    // Projects the point onto the axis, so colour is constant across it: from (0,0) to (10,0), the
    // point (5,7) gives 50 / 100 = 0.5. Coinciding ends give 0, the first colour.
    t = len2 > 0.f ? Dot(Vec2{x, y} - from, d) / len2 : 0.f;
  } else {
    t = Length(Vec2{x, y} - centre) / radius;
  }
  t = Clamp01(t);
  if (t <= stops[0].at) return stops[0].color;
  for (int i = 1; i < stopCount; ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      const float k = span > 0.f ? (t - stops[i - 1].at) / span : 1.f;
      return Mix(stops[i - 1].color, stops[i].color, k);
    }
  }
  // Beyond the last stop its colour simply continues.
  return stops[stopCount - 1].color;
}

// Draws c over the pixel with straight, not premultiplied, alpha. Coverage scales the alpha, and
// positions outside the bitmap are ignored, so callers need not clip.
void BlendPixel(Bitmap& bitmap, int x, int y, Color c, float coverage) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  const float sa = Clamp01(c.a) * Clamp01(coverage);
  if (sa <= 0.f) return;
  uint8_t* p = &bitmap.pixels[(static_cast<size_t>(y) * bitmap.width + x) * 4];
  if (sa >= 1.f || p[3] == 0) {  // nothing shows through: a plain write
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(sa);
    return;
  }
  const float da = p[3] * kInv255;
  // The share of the old colour that still shows. With both alphas at 0.5, keep is 0.25 and the
  // result's alpha 0.75, so the new colour weighs two thirds. Dividing by oa turns the weighted
  // sum back into straight colour; oa is above zero because sa is.
  const float keep = da * (1.f - sa);
  const float oa = sa + keep;
  const float inv = 1.f / oa;
  p[0] = ToByte((Clamp01(c.r) * sa + p[0] * kInv255 * keep) * inv);
  p[1] = ToByte((Clamp01(c.g) * sa + p[1] * kInv255 * keep) * inv);
  p[2] = ToByte((Clamp01(c.b) * sa + p[2] * kInv255 * keep) * inv);
  p[3] = ToByte(oa);
}

// Gives what BlendPixel gives at full coverage, but converts the colour only once for the plain
// writes. The caller must have clipped x0, x1 and y to the bitmap, because the pointer is formed
// and written through without a check.
void BlendRow(Bitmap& bitmap, int x0, int x1, int y, Color c) {
  const float sa = Clamp01(c.a);
  if (sa <= 0.f) return;
  const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(sa)};
  uint8_t* p = &bitmap.pixels[(static_cast<size_t>(y) * bitmap.width + x0) * 4];
  for (int x = x0; x < x1; ++x, p += 4) {
    if (sa >= 1.f || p[3] == 0)
      std::copy(px, px + 4, p);
    else
      BlendPixel(bitmap, x, y, c, 1.f);
  }
}

// Replaces every pixel, alpha included, with no blending, so a transparent colour really empties
// the bitmap.
void Clear(Bitmap& bitmap, Color c) {
  const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  for (size_t i = 0; i + 3 < bitmap.pixels.size(); i += 4)
    for (int k = 0; k < 4; ++k) bitmap.pixels[i + k] = px[k];
}

// Negative inside, zero on the edge, positive outside, in pixels; the other filled shapes keep the
// same sign.
float SdCircle(Vec2 p, Vec2 centre, float radius) {
  return Length(p - centre) - radius;
}

// An estimate, not the exact distance: k0 is the point's length once the ellipse is scaled to a
// unit circle, and k1 brings the result back to pixels. For radii (4,2) and a point 6 right of the
// centre, k0 is 1.5 and k1 0.375, giving 1.5 * 0.5 / 0.375 = 2.
float SdEllipse(Vec2 p, Vec2 centre, Vec2 radii) {
  const Vec2 d = p - centre;
  const float rx = std::max(radii.x, 1e-3f), ry = std::max(radii.y, 1e-3f);
  const float k0 = Length({d.x / rx, d.y / ry});
  const float k1 = Length({d.x / (rx * rx), d.y / (ry * ry)});
  // At the centre k1 is zero and the division undefined; the nearest edge is the shorter radius
  // away.
  if (k1 <= 0.f) return -std::min(rx, ry);
  return k0 * (k0 - 1.f) / k1;
}

// Symmetry folds the point into one corner, and q is measured from the centre of that corner's
// circle. For a 10 by 10 box at the origin with radius 2, the point (5,12) gives qx = -3 and qy =
// 4, so 4 - 2 = 2 pixels outside. The radius is limited to half the shorter side, beyond which the
// corners would overlap.
float SdRoundRect(Vec2 p, float x, float y, float w, float h, float radius) {
  const float hw = w * 0.5f, hh = h * 0.5f;
  const float r = std::clamp(radius, 0.f, std::min(hw, hh));
  const float qx = std::fabs(p.x - (x + hw)) - (hw - r);
  const float qy = std::fabs(p.y - (y + hh)) - (hh - r);
  const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
  return outside + std::min(std::max(qx, qy), 0.f) - r;
}

float SdSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 pa = p - a, ba = b - a;
  const float len2 = Dot(ba, ba);
  // Clamping keeps the nearest point on the segment, so distances past an end are measured from
  // that end. A segment of no length counts as a point.
  const float t = len2 > 0.f ? Clamp01(Dot(pa, ba) / len2) : 0.f;
  return Length(pa - ba * t);
}

// Unsigned distance to the arc running from a0 up to a1, in radians. a1 should not be below a0: a
// negative span matches no angle and leaves just the two end points.
float SdArc(Vec2 p, Vec2 centre, float radius, float a0, float a1) {
  const Vec2 d = p - centre;
  const float span = a1 - a0;
  if (span >= kTwoPi) return std::fabs(Length(d) - radius);
  float t = FloatMod(std::atan2(d.y, d.x) - a0, kTwoPi);
  // t is how far the point's angle lies past a0, brought into one turn. With a0 = 0 and a1 = a
  // quarter turn, a point at minus a quarter turn gets three quarters, which is outside the span,
  // so the nearer end is measured.
  if (t < 0.f) t += kTwoPi;
  if (t <= span) return std::fabs(Length(d) - radius);
  const Vec2 e0 = centre + Vec2{std::cos(a0), std::sin(a0)} * radius;
  const Vec2 e1 = centre + Vec2{std::cos(a1), std::sin(a1)} * radius;
  return std::min(Length(p - e0), Length(p - e1));
}

// Takes the smallest distance to an edge and finds the sign by the even-odd rule, so areas that
// overlap themselves twice count as outside. Fewer than three points give a distance far outside
// every shape. Distances stay squared until the end, which saves a root per edge.
float SdPolygon(Vec2 p, std::span<const Vec2> v) {
  if (v.size() < 3) return 1e9f;
  float best = Dot(p - v[0], p - v[0]);
  bool inside = false;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const Vec2 e = v[j] - v[i];
    const Vec2 w = p - v[i];
    const float len2 = Dot(e, e);
    const float t = len2 > 0.f ? Clamp01(Dot(w, e) / len2) : 0.f;
    const Vec2 q = w - e * t;
    best = std::min(best, Dot(q, q));
    // Counts crossings of a ray going right from p. The comparison is strict at one end only, so a
    // vertex shared by two edges is not counted twice, and a horizontal edge never reaches the
    // division by its zero height.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  const float d = std::sqrt(best);
  return inside ? -d : d;
}

// Lets a plain function pointer serve as the shape. shape is passed to sdf untouched, so it must
// point to what that function expects.
void FillShapeBy(Bitmap& bitmap, float x0, float y0, float x1, float y1, SdfFunction sdf,
                 const void* shape, const Paint& paint, float feather) {
  FillShape(
      bitmap, x0, y0, x1, y1, [&](float x, float y) { return sdf(shape, x, y); }, paint, feather);
}

void FillCircle(Bitmap& b, Vec2 c, float r, const Paint& paint, float feather) {
  FillShape(
      b, c.x - r, c.y - r, c.x + r, c.y + r,
      [&](float x, float y) {
        return SdCircle({x, y}, c, r);
      },
      paint, feather);
}

void FillEllipse(Bitmap& b, Vec2 c, Vec2 radii, const Paint& paint, float feather) {
  FillShape(
      b, c.x - radii.x, c.y - radii.y, c.x + radii.x, c.y + radii.y,
      [&](float x, float y) {
        return SdEllipse({x, y}, c, radii);
      },
      paint, feather);
}

// The absolute distance to the circle, less half the width, turns the disc into a ring centred on
// r. With r = 10 and width 4, a point 11 from the centre gives 1 - 2 = -1, inside the stroke; one
// at 13 gives 3 - 2 = 1, outside. The box grows by the outer half of the stroke.
void StrokeCircle(Bitmap& b, Vec2 c, float r, float width, const Paint& paint, float feather) {
  const float o = r + width * 0.5f;
  FillShape(
      b, c.x - o, c.y - o, c.x + o, c.y + o,
      [&](float x, float y) {
        return std::fabs(SdCircle({x, y}, c, r)) - width * 0.5f;
      },
      paint, feather);
}

// The box covers the whole circle however short the arc is. Since SdArc measures to the end points
// beyond the span, the stroke gets round ends.
void StrokeArc(Bitmap& b, Vec2 c, float r, float width, float a0, float a1, const Paint& paint,
               float feather) {
  const float o = r + width * 0.5f;
  FillShape(
      b, c.x - o, c.y - o, c.x + o, c.y + o,
      [&](float x, float y) {
        return SdArc({x, y}, c, r, a0, a1) - width * 0.5f;
      },
      paint, feather);
}

void FillRoundRect(Bitmap& b, float x, float y, float w, float h, float radius, const Paint& paint,
                   float feather) {
  FillShape(
      b, x, y, x + w, y + h,
      [&](float px, float py) {
        return SdRoundRect({px, py}, x, y, w, h, radius);
      },
      paint, feather);
}

// The line is centred on the rectangle's edge, half of its width falling outside; the box grows by
// the full width, which leaves room to spare.
void StrokeRoundRect(Bitmap& b, float x, float y, float w, float h, float radius, float width,
                     const Paint& paint, float feather) {
  FillShape(
      b, x - width, y - width, x + w + width, y + h + width,
      [&](float px, float py) {
        return std::fabs(SdRoundRect({px, py}, x, y, w, h, radius)) - width * 0.5f;
      },
      paint, feather);
}

// Every point within half the width of the segment is inside, which gives round caps; the box is
// widened by the same amount to hold them.
void StrokeLine(Bitmap& b, Vec2 a, Vec2 c, float width, const Paint& paint, float feather) {
  const float h = width * 0.5f;
  FillShape(
      b, std::min(a.x, c.x) - h, std::min(a.y, c.y) - h, std::max(a.x, c.x) + h,
      std::max(a.y, c.y) + h,
      [&](float x, float y) {
        return SdSegment({x, y}, a, c) - h;
      },
      paint, feather);
}

void FillPolygon(Bitmap& b, std::span<const Vec2> points, const Paint& paint, float feather) {
  if (points.size() < 3) return;
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (Vec2 p : points) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  FillShape(
      b, x0, y0, x1, y1,
      [&](float x, float y) {
        return SdPolygon({x, y}, points);
      },
      paint, feather);
}

void FillVerticalGradient(Bitmap& b, Color top, Color bottom) {
  for (int y = 0; y < b.height; ++y) {
    // Dividing by height - 1 puts the exact bottom colour on the last row: with 5 rows, row 2 gets
    // 0.5. A single row takes the top colour. Rows are blended, so translucent colours let the old
    // picture through.
    const float t = b.height > 1 ? static_cast<float>(y) / static_cast<float>(b.height - 1) : 0.f;
    const Color c = Mix(top, bottom, t);
    for (int x = 0; x < b.width; ++x) BlendPixel(b, x, y, c);
  }
}

// Draws src with its top left corner at (x, y), which may lie outside dst: rows that miss are
// skipped here, and columns that miss are dropped by BlendPixel. The tint multiplies each channel,
// so opaque white changes nothing.
void Composite(Bitmap& dst, const Bitmap& src, int x, int y, Color tint) {
  for (int j = 0; j < src.height; ++j) {
    const int dy = y + j;
    if (dy < 0 || dy >= dst.height) continue;
    for (int i = 0; i < src.width; ++i) {
      const uint8_t* s = &src.pixels[(static_cast<size_t>(j) * src.width + i) * 4];
      if (s[3] == 0) continue;
      const Color c{s[0] * kInv255 * tint.r, s[1] * kInv255 * tint.g, s[2] * kInv255 * tint.b,
                    s[3] * kInv255 * tint.a};
      BlendPixel(dst, x + i, dy, c);
    }
  }
}

// Reads only the mask's alpha, as the coverage of one flat colour; the mask's own colours have no
// effect.
void CompositeMask(Bitmap& dst, const Bitmap& mask, int x, int y, Color color) {
  for (int j = 0; j < mask.height; ++j) {
    const int dy = y + j;
    if (dy < 0 || dy >= dst.height) continue;
    for (int i = 0; i < mask.width; ++i) {
      const uint8_t a = mask.pixels[(static_cast<size_t>(j) * mask.width + i) * 4 + 3];
      if (a) BlendPixel(dst, x + i, dy, color, a * kInv255);
    }
  }
}

// Grows the mask's shape: each output pixel takes the largest weighted alpha found at a fixed list
// of offsets, the taps, on white. The output keeps the mask's size, so growth past its border is
// cut off and the mask needs a margin of about the radius.
Bitmap DilateMask(const Bitmap& mask, float radius) {
  Bitmap out(mask.width, mask.height);
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  const int r = static_cast<int>(std::ceil(radius));
  if (radius <= 2.5f) {
    // A small disc: every offset in it, the rim weighted for a soft edge.
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        // For radius 1.5, offset (1,0) weighs 1, (1,1) about 0.59, and (2,0) weighs 0 and is left
        // out.
        const float w =
            Clamp01(radius + 0.5f - Length({static_cast<float>(dx), static_cast<float>(dy)}));
        if (w > 0.f) taps.push_back({dx, dy, w});
      }
  } else {
    // A large one: offsets on two rings. Strokes wider than the gaps between taps (glyph
    // strokes are) fill the disc just the same, at a fraction of the cost.
    auto ring = [&](float rr, int count) {
      for (int k = 0; k < count; ++k) {
        const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(count);
        const Tap t{static_cast<int>(std::lround(std::cos(a) * rr)),
                    static_cast<int>(std::lround(std::sin(a) * rr)), 1.f};
        // Rounding can bring two angles to the same offset. A repeat could not change the maximum
        // and would only cost time at every pixel.
        if (std::none_of(taps.begin(), taps.end(),
                         [&](const Tap& o) { return o.dx == t.dx && o.dy == t.dy; }))
          taps.push_back(t);
      }
    };
    taps.push_back({0, 0, 1.f});
    ring(radius, std::max(12, static_cast<int>(radius * 3.f)));
    ring(radius * 0.5f, 8);
  }
  const int w = mask.width, h = mask.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float best = 0;
      for (const Tap& t : taps) {
        const int sx = x + t.dx, sy = y + t.dy;
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        best = std::max(best, mask.pixels[(static_cast<size_t>(sy) * w + sx) * 4 + 3] * t.weight);
      }
      uint8_t* p = &out.pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(std::min(best, 255.f) + 0.5f);
    }
  return out;
}

// Blurs the alpha with a box of 2 * radius + 1 pixels, by rows and then by columns, twice over.
// The second round softens the box's hard edge: with radius 1, a lone 255 in a row becomes 85, 85,
// 85 and then about 28, 57, 85, 57, 28, so the blur reaches twice the radius. Values stay floats
// until the end, so rounding happens once. A radius of zero or less keeps the alpha as it is.
Bitmap BlurMask(const Bitmap& mask, int radius) {
  const int w = mask.width, h = mask.height;
  std::vector<float> a(static_cast<size_t>(w) * h), tmp(a.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = mask.pixels[i * 4 + 3];
  if (radius > 0) {
    const float norm = 1.f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = 0; y < h; ++y)  // horizontal, edges clamp to zero
        for (int x = 0; x < w; ++x) {
          float s = 0;
          for (int k = -radius; k <= radius; ++k) {
            const int sx = x + k;
            if (sx >= 0 && sx < w) s += a[static_cast<size_t>(y) * w + sx];
          }
          // Written to a second buffer, since averages stored in place would feed into the next
          // pixel's sum. The divisor stays the same at the borders, where missing samples count as
          // zero, so the mask fades there.
          tmp[static_cast<size_t>(y) * w + x] = s * norm;
        }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          float s = 0;
          for (int k = -radius; k <= radius; ++k) {
            const int sy = y + k;
            if (sy >= 0 && sy < h) s += tmp[static_cast<size_t>(sy) * w + x];
          }
          a[static_cast<size_t>(y) * w + x] = s * norm;
        }
    }
  }
  Bitmap out(w, h);
  for (size_t i = 0; i < a.size(); ++i) {
    out.pixels[i * 4] = out.pixels[i * 4 + 1] = out.pixels[i * 4 + 2] = 255;
    out.pixels[i * 4 + 3] = static_cast<uint8_t>(std::clamp(a[i], 0.f, 255.f) + 0.5f);
  }
  return out;
}

// Gives each fully clear pixel the mean colour of its eight neighbours, weighted by alpha, and
// leaves its alpha at zero. This matters where straight-alpha pixels are interpolated, since a
// clear pixel's colour then mixes into the edge. Reds of 200 at alpha 255 and 100 at alpha 85 give
// 59500 / 340 = 175.
void BleedEdges(Bitmap& b) {
  // Pixels are read where they are written: only clear ones change, only in colour, and a
  // clear neighbour adds nothing (its weight is its alpha), so no copy of the picture is
  // needed to read them as they were.
  const std::vector<uint8_t>& src = b.pixels;
  const int w = b.width, h = b.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = (static_cast<size_t>(y) * w + x) * 4;
      if (src[at + 3] != 0) continue;
      float r = 0, g = 0, bl = 0, sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          const size_t n = (static_cast<size_t>(sy) * w + sx) * 4;
          const float a = src[n + 3];
          r += src[n] * a;
          g += src[n + 1] * a;
          bl += src[n + 2] * a;
          sum += a;
        }
      // No visible neighbour means no colour to take and a zero divisor, so the reach is one
      // pixel.
      if (sum <= 0.f) continue;
      b.pixels[at] = static_cast<uint8_t>(r / sum + 0.5f);
      b.pixels[at + 1] = static_cast<uint8_t>(g / sum + 0.5f);
      b.pixels[at + 2] = static_cast<uint8_t>(bl / sum + 0.5f);
    }
}

bool IsOpaque(const Bitmap& b) {
  for (size_t i = 3; i < b.pixels.size(); i += 4)
    if (b.pixels[i] != 255) return false;
  // A bitmap without pixels does not count as opaque.
  return !b.pixels.empty();
}

// Mixes all four channels separately, without weighting colour by alpha. t is not clamped: values
// outside 0 to 1 run past the two colours.
Color Mix(Color a, Color b, float t) {
  return Sum(Scaled(a, 1.f - t), Scaled(b, t));
}

Color WithAlpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}

Color Lighten(Color c, float amount) {
  return {Lerp(c.r, 1.f, amount), Lerp(c.g, 1.f, amount), Lerp(c.b, 1.f, amount), c.a};
}

Color Darken(Color c, float amount) {
  const float k = 1.f - amount;
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// The hue is in degrees and wraps, so -30 means 330. c is the spread between the strongest and
// weakest channel, x the middle channel and m the lift to the wanted lightness. Hue 90, s = 1, l =
// 0.75: c = 0.5, x = 0.25 and m = 0.5, giving (0.75, 1, 0.5).
Color Hsl(float hue, float s, float l, float alpha) {
  hue = FloatMod(hue, 360.f);
  if (hue < 0.f) hue += 360.f;
  const float c = (1.f - std::fabs(2.f * l - 1.f)) * s;
  const float hp = hue / 60.f;
  const float x = c * (1.f - std::fabs(FloatMod(hp, 2.f) - 1.f));
  // A tiny negative hue plus 360 can round to exactly 360, which would make the sector 6, one past
  // the table.
  const int sector = std::clamp(static_cast<int>(hp), 0, 5);
  const float rgb[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  const float r = rgb[sector][0], g = rgb[sector][1], b = rgb[sector][2];
  const float m = l - c * 0.5f;
  return {r + m, g + m, b + m, alpha};
}

}  // namespace tp::raster
