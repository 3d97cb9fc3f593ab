// Powers and logarithms of our own, the same on every platform, with no tables: the page's
// C library would bring its double exp and pow, 2.7 KB of code and tables of doubles that
// the download cannot pack.
//
// Exp and Log reduce their argument by powers of two and run a short Taylor series on what
// is left; each is within 2 ulps of the exact value (tests/expmath_test.cpp holds them to it
// against the C library). The synthesiser's decays, glides and filter corners use them, so
// the desktop and the page make the same samples.
// Dependencies: the standard library only.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace tp::expmath {

namespace detail {

inline double FromBits(uint64_t bits) {
  double v;  // (the browser's standard library has no std::bit_cast yet)
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline uint64_t ToBits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// ln 2 in two parts: the first's 32 bits times any exponent of a double are exact.
inline constexpr double kLn2Hi = 6.93147180369123816490e-01;
inline constexpr double kLn2Lo = 1.90821492927058770002e-10;

}  // namespace detail

// 2^e exactly, for every e, as pow(2.0, e) gives it: subnormal below 2^-1022, 0 below
// 2^-1074 and infinity above 2^1023.
inline double TwoTo(int e) {
  if (e > 1023) return std::numeric_limits<double>::infinity();
  if (e >= -1022) return detail::FromBits(static_cast<uint64_t>(e + 1023) << 52);
  if (e >= -1074) return detail::FromBits(uint64_t{1} << (e + 1074));
  return 0;
}

// e^x. Infinity from about 709.8 up, 0 below about -745.1, NaN for NaN. (Exp and Log are
// kept out of line: a copy at each of the synthesiser's calls would cost the page more code
// than the C library's.)
[[gnu::noinline]] inline double Exp(double x) {
  if (!(x < 709.8)) return x + std::numeric_limits<double>::infinity();  // (NaN stays NaN)
  if (x < -745.2) return 0;
  // x = k ln 2 + r with |r| <= ln 2 / 2, so e^x = 2^k e^r. Adding 1.5 * 2^52 rounds x / ln 2
  // to a whole k, which the low bits of the sum then hold.
  const double shifted = x * 1.4426950408889634 + 6755399441055744.0;
  const double k = shifted - 6755399441055744.0;
  const auto ki = static_cast<int32_t>(static_cast<uint32_t>(detail::ToBits(shifted)));
  const double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;
  // e^r to the 13th power of r: the next term is below 2^-57 of the sum.
  double p = 1.0 / 6227020800;
  for (const double c : {1.0 / 479001600, 1.0 / 39916800, 1.0 / 3628800, 1.0 / 362880,
                         1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5,
                         1.0, 1.0})
    p = c + r * p;
  // 2^k in two halves, each a normal double (k runs from -1075 to 1024): only the second
  // product can round, to a subnormal.
  const int32_t half = ki >> 1;
  return p * detail::FromBits(static_cast<uint64_t>(half + 1023) << 52) *
         detail::FromBits(static_cast<uint64_t>(ki - half + 1023) << 52);
}

// ln x: -infinity at 0, NaN below 0 and for NaN, infinity at infinity.
[[gnu::noinline]] inline double Log(double x) {
  if (!(x > 0)) return x == 0 ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
  if (x == std::numeric_limits<double>::infinity()) return x;
  int e = 0;
  if (x < 2.2250738585072014e-308) {  // subnormal: made normal first
    x *= 18014398509481984.0;         // 2^54
    e = -54;
  }
  // x = 2^e m with m in [sqrt(1/2), sqrt(2)).
  const uint64_t bits = detail::ToBits(x);
  e += static_cast<int>(bits >> 52) - 1023;
  double m = detail::FromBits((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  // ln m = 2 atanh(s) with s = f / (2 + f), f = m - 1, |s| < 0.172: the series in s^2 to
  // s^20 (the next term is below 2^-60 of the sum), in the form that keeps f's bits whole.
  const double f = m - 1;
  const double s = f / (2 + f), z = s * s;
  double poly = 2.0 / 21;
  for (const double c : {2.0 / 19, 2.0 / 17, 2.0 / 15, 2.0 / 13, 2.0 / 11, 2.0 / 9,
                         2.0 / 7, 2.0 / 5, 2.0 / 3})
    poly = c + z * poly;
  const double r = z * poly, halfF2 = 0.5 * f * f, k = e;
  return s * (halfF2 + r) + k * detail::kLn2Lo - halfF2 + f + k * detail::kLn2Hi;
}

// a^b for a > 0, as e^(b ln a): beyond Exp's own error, |b ln a| times Log's.
inline double Pow(double a, double b) {
  return Exp(b * Log(a));
}

}  // namespace tp::expmath
