// Small value types shared by the engine and the game: vectors, rects and colours; and the
// remainder of a division and the rounding of halves, the same on every platform.
#pragma once

#include <cmath>
#include <cstdint>

namespace tp {

// fmod(x, y), exactly: x less the whole multiple of y that leaves x's sign and less than |y|
// (NaN where fmod gives it). Binary long division: y doubled up to the largest y 2^k <= |x|,
// then taken off wherever it fits while it halves back to y. Each doubling, halving and
// subtraction there is exact (r stays below twice the step it is compared with), so this is
// the C library's answer bit for bit, in under a third of its code on the page.
[[gnu::noinline]] inline double Mod(double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  if (!(ax <= 1.7976931348623157e308) || !(ay > 0)) return (x * y) / (x * y);
  if (ax < ay) return x;  // infinite y among them
  double r = ax, step = ay;
  while (step + step <= r) step += step;
  for (; step >= ay; step *= 0.5)
    if (r >= step) r -= step;
  return std::copysign(r, x);
}
// Halves away from zero, as round and roundf do, by the machine's truncation: a number less
// its whole part is exact, so the half is compared exactly (the page's round, roundf and
// lround: backends/web/rounding.cpp).
template <typename Real>  // float or double
inline Real RoundHalfAway(Real x) {
  const Real whole = std::trunc(x);
  return std::fabs(x - whole) >= Real(0.5) ? whole + std::copysign(Real(1), x) : whole;
}
// The remainder of floats, worked in doubles: a remainder is exact in either, so the answer is
// fmodf's bit for bit.
inline float FloatMod(float x, float y) {
  return static_cast<float>(Mod(x, y));
}

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
  constexpr Vec3 Scaled(Vec3 s) const { return {x * s.x, y * s.y, z * s.z}; }
};

// A rect of screen pixels, origin bottom left, y up.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  bool Empty() const { return !(w > 0.f && h > 0.f); }
  friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

// Linear RGBA in 0..1; backends convert to 8 bits when they draw.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static constexpr Color Rgb(uint32_t rgb, float alpha = 1.f) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.f,
            static_cast<float>((rgb >> 8) & 0xff) / 255.f, static_cast<float>(rgb & 0xff) / 255.f,
            alpha};
  }
  friend constexpr bool operator==(Color a, Color b) = default;
};

inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float Clamp01(float t) {
  return t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
}

}  // namespace tp
