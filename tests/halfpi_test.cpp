// The reduction of huge float angles by pi/2 (platform/halfpi.h), against the C library's
// long double sine and cosine, whose own reduction carries every bit of 2/pi it needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "platform/halfpi.h"

namespace {

// sin(x) and cos(x) of a float x >= 2^26 by the reduction, as the page's sinf and cosf use it.
void SinCosByReduction(float x, double& s, double& c) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int exponent = static_cast<int>(bits >> 23) - (127 + 23);
  const uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  double rest = 0;
  const int n = tp::ReduceByHalfPi(mantissa, exponent, rest);
  ASSERT_LE(std::fabs(rest), 0.7853981633974483 * (1 + 1e-12)) << x;
  const double rs = std::sin(rest), rc = std::cos(rest);
  switch (n & 3) {
    case 0: s = rs, c = rc; break;
    case 1: s = rc, c = -rs; break;
    case 2: s = -rs, c = -rc; break;
    default: s = -rc, c = rs; break;
  }
}

void ExpectAsLibrary(float x) {
  double s = 0, c = 0;
  SinCosByReduction(x, s, c);
  const long double ls = std::sin(static_cast<long double>(x));
  const long double lc = std::cos(static_cast<long double>(x));
  EXPECT_NEAR(s, static_cast<double>(ls), 1e-13) << "sin of " << x;
  EXPECT_NEAR(c, static_cast<double>(lc), 1e-13) << "cos of " << x;
}

TEST(HalfPi, HugeAnglesAsTheLibrarysLongDouble) {
  // Every exponent the reduction takes, at its smallest and largest mantissa and at random
  // ones: a wrong bit of 2/pi shows from the exponent that first reads it on.
  std::mt19937 rng(7);
  for (int e = 26; e <= 127; ++e) {
    for (const uint32_t m : {0x800000u, 0xFFFFFFu, 0xC90FDBu}) {
      const uint32_t bits = (static_cast<uint32_t>(e + 127) << 23) | (m & 0x7FFFFF);
      float x;
      std::memcpy(&x, &bits, sizeof x);
      ExpectAsLibrary(x);
    }
    for (int i = 0; i < 200; ++i) {
      const uint32_t bits = (static_cast<uint32_t>(e + 127) << 23) | (rng() & 0x7FFFFF);
      float x;
      std::memcpy(&x, &bits, sizeof x);
      ExpectAsLibrary(x);
    }
  }
}

}  // namespace
