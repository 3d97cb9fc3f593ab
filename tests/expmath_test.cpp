// Our own exp, log and powers (platform/expmath.h) against the C library's long double ones,
// in ulps of the double answer; and the remainders and rounding (platform/math.h) against
// fmod, fmodf, round and roundf.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/expmath.h"
#include "platform/math.h"

namespace tp::expmath {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// How many ulps of the exact answer `want` lie between it and `got`.
double Ulps(double got, long double want) {
  const double w = static_cast<double>(want);
  const double a = std::fabs(w);
  const double ulp = std::nextafter(a, kInf) - a;
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / ulp);
}

// The largest error of f against g over n points spread evenly over [lo, hi].
template <typename F, typename G>
double WorstOver(double lo, double hi, int n, F f, G g) {
  double worst = 0;
  for (int i = 0; i <= n; ++i) {
    const double x = lo + (hi - lo) * i / n;
    const double e = Ulps(f(x), g(static_cast<long double>(x)));
    EXPECT_LE(e, 2.0) << "at " << x;
    worst = std::max(worst, e);
  }
  return worst;
}

TEST(ExpMathTest, ExpIsWithinTwoUlps) {
  // The synthesiser's decays a sample (-1 / (44100 * tau)) and filter coefficients
  // (-2 pi f / 44100 for f up to 20 kHz), the glides' and chorus's logarithms, then all of
  // the doubles' range, subnormal answers included.
  struct Range {
    double lo, hi;
  };
  for (const Range r : {Range{-1e-3, 0}, Range{-3, 0}, Range{-1, 1}, Range{-20, 20},
                        Range{-745, -700}, Range{-745, 709.78}, Range{700, 709.78}}) {
    const double worst = WorstOver(r.lo, r.hi, 200000, Exp, [](long double x) {
      return std::exp(x);
    });
    EXPECT_LE(worst, 2.0) << "over [" << r.lo << ", " << r.hi << "]";
  }
  EXPECT_EQ(Exp(0), 1.0);
  EXPECT_EQ(Exp(-0.0), 1.0);
  EXPECT_EQ(Exp(710), kInf);
  EXPECT_EQ(Exp(kInf), kInf);
  EXPECT_EQ(Exp(-746), 0.0);
  EXPECT_EQ(Exp(-kInf), 0.0);
  EXPECT_TRUE(std::isnan(Exp(std::nan(""))));
  EXPECT_GT(Exp(-745.1), 0.0);  // the smallest subnormal, as the library gives it
  EXPECT_EQ(Exp(-745.1), std::exp(-745.1));
}

TEST(ExpMathTest, LogIsWithinTwoUlps) {
  // The glides' ratios of end to start, then doubles of every binade by their bits.
  for (const auto& [lo, hi] : {std::pair{0.25, 4.0}, std::pair{0.999, 1.001}, std::pair{1e-3, 1e3}}) {
    const double worst = WorstOver(lo, hi, 200000, Log, [](long double x) { return std::log(x); });
    EXPECT_LE(worst, 2.0) << "over [" << lo << ", " << hi << "]";
  }
  std::mt19937_64 rng(20261225);
  double worst = 0;
  for (int i = 0; i < 300000; ++i) {
    // Positive finite doubles, subnormals among them.
    const double x = std::bit_cast<double>(rng() % (uint64_t{0x7ff} << 52));
    if (x == 0) continue;
    const double e = Ulps(Log(x), std::log(static_cast<long double>(x)));
    ASSERT_LE(e, 2.0) << "at " << x;
    worst = std::max(worst, e);
  }
  EXPECT_GT(worst, 0.0);  // the sweep reached inexact answers
  EXPECT_EQ(Log(1), 0.0);
  EXPECT_EQ(Log(0), -kInf);
  EXPECT_EQ(Log(kInf), kInf);
  EXPECT_TRUE(std::isnan(Log(-1)));
  EXPECT_TRUE(std::isnan(Log(std::nan(""))));
  EXPECT_EQ(Log(std::numeric_limits<double>::denorm_min()),
            std::log(std::numeric_limits<double>::denorm_min()));
}

TEST(ExpMathTest, PowForTheSynthesisersGlidesAndDetunes) {
  // The per-sample factor of a glide, (end / start)^(1 / n) over n samples, must stay exact
  // over a whole note: n products of it end within a billionth of the glide's end.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> ratio(0.05, 20);
  for (int i = 0; i < 500; ++i) {
    const double r = ratio(rng);
    const long n = 1 + static_cast<long>(rng() % 100000);
    const double g = Pow(r, 1.0 / static_cast<double>(n));
    EXPECT_LE(Ulps(g, std::pow(static_cast<long double>(r), 1.0L / n)), 2.0) << r << " " << n;
    double end = 1;
    for (long k = 0; k < n; ++k) end *= g;
    EXPECT_NEAR(end / r, 1.0, 1e-9) << r << " " << n;
  }
  // A chorus's detune, 2^(cents / 1200).
  for (int cents = -100; cents <= 100; ++cents) {
    const double x = cents / 1200.0;
    EXPECT_LE(Ulps(Exp(x * 0.69314718055994531), std::exp2(static_cast<long double>(x))), 2.0)
        << cents;
  }
  EXPECT_EQ(Pow(1, 0.5), 1.0);
  EXPECT_EQ(Pow(7, 0), 1.0);
}

TEST(ExpMathTest, TwoToIsPowOfTwoForEveryExponent) {
  // Ball values and scores: bit for bit what pow(2, e) gives, through the subnormals, the
  // underflow to 0 and the overflow to infinity.
  for (int e = -1200; e <= 1200; ++e)
    EXPECT_EQ(std::bit_cast<uint64_t>(TwoTo(e)), std::bit_cast<uint64_t>(std::pow(2.0, e))) << e;
  for (const int e : {std::numeric_limits<int>::min(), -100000, 100000,
                      std::numeric_limits<int>::max()})
    EXPECT_EQ(TwoTo(e), std::pow(2.0, e)) << e;
}

TEST(ExpMathTest, ModIsTheLibrarysRemainder) {
  auto expectSame = [](double x, double y) {
    const double got = Mod(x, y), want = std::fmod(x, y);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << x << " " << y;
    else
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " " << y;
  };
  const double dmax = std::numeric_limits<double>::max();
  const double dmin = std::numeric_limits<double>::denorm_min();
  const double cases[][2] = {{5.5, 2},    {-5.5, 2},  {5.5, -2},     {-0.0, 1},    {0.0, 1},
                             {1, 0},      {kInf, 1},  {1, kInf},     {-1, -kInf},  {dmax, dmin},
                             {dmax, 3},   {dmax, dmax / 3}, {3 * dmin, 2 * dmin}, {1, dmin},
                             {0.1, 0.01}, {12.3456, 1.06},  {-7.77, 0.53}, {1e300, 1e-300}};
  for (const auto& c : cases) expectSame(c[0], c[1]);
  expectSame(std::nan(""), 1);
  expectSame(1, std::nan(""));
  // The game's own: seconds by a blink's period or an animation's length.
  for (int i = 0; i <= 20000; ++i) expectSame(i * 0.0171, 1.06), expectSame(i * 0.0171, 0.53);
  // Doubles of every size and sign, by their bits (NaNs and infinities among them), and
  // pairs of a like size.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::bit_cast<double>(rng()), y = std::bit_cast<double>(rng());
    expectSame(x, y);
    expectSame(x, x * std::ldexp(1.0, -static_cast<int>(rng() % 60)) / 3);
  }
}

TEST(ExpMathTest, RoundHalfAwayIsTheLibrarysRound) {
  auto expectSame = [](double x) {
    EXPECT_EQ(std::bit_cast<uint64_t>(RoundHalfAway(x)), std::bit_cast<uint64_t>(std::round(x)))
        << x;
    const auto f = static_cast<float>(x);
    EXPECT_EQ(std::bit_cast<uint32_t>(RoundHalfAway(f)), std::bit_cast<uint32_t>(std::round(f)))
        << f;
  };
  // Halves and their neighbours, the last numbers with a fraction, zeros and infinities.
  for (const double x : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                         -0.49999999999999994, 0.5000000000000001, 0.3, -0.3, 4503599627370495.5,
                         -4503599627370495.5, 4503599627370497.0, 8388607.5, -8388607.5,
                         8388609.0, 0.49999997, 1e300, kInf, -kInf,
                         std::numeric_limits<double>::denorm_min()})
    expectSame(x);
  EXPECT_TRUE(std::isnan(RoundHalfAway(std::nan(""))));
  EXPECT_TRUE(std::isnan(RoundHalfAway(std::nanf(""))));
  // Numbers of every size and sign by their bits, and the quarters around the integers.
  std::mt19937_64 rng(9);
  for (int i = 0; i < 200000; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isnan(x)) expectSame(x);
    const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (!std::isnan(f)) expectSame(f);
  }
  for (int q = -4000; q <= 4000; ++q) expectSame(q * 0.25), expectSame(std::nextafter(q * 0.25, 0.0));
}

TEST(ExpMathTest, FloatModIsTheLibrarysFloatRemainder) {
  auto expectSame = [](float x, float y) {
    const float got = FloatMod(x, y), want = std::fmod(x, y);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << x << " " << y;
    else
      EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want)) << x << " " << y;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float cases[][2] = {{5.5f, 2}, {-5.5f, 2}, {5.5f, -2}, {-0.f, 1}, {0.f, 1}, {1, 0},
                            {inf, 1},  {1, inf},   {-1, inf},  {1e30f, 3.1f}, {3e-45f, 1e-45f},
                            {700.f, 360.f}, {-30.f, 360.f}, {7.25f, 6.2831855f}};
  for (const auto& c : cases) expectSame(c[0], c[1]);
  // Floats of every size and sign, by their bits (NaNs and infinities among them).
  std::mt19937 rng(3);
  for (int i = 0; i < 200000; ++i)
    expectSame(std::bit_cast<float>(static_cast<uint32_t>(rng())),
               std::bit_cast<float>(static_cast<uint32_t>(rng())));
}

}  // namespace
}  // namespace tp::expmath
