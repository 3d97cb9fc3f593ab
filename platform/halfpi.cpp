#include "platform/halfpi.h"

namespace tp {
namespace {

// The first 224 bits after the binary point of 2/pi.
constexpr uint32_t kTwoOverPi[7] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                    0xDB629599, 0x3C439041, 0xFE5163AB};

// 32 bits of 2/pi from bit `first` on (the first bit after the point is bit 1).
uint64_t Bits32(int first) {
  const int word = (first - 1) / 32, shift = (first - 1) % 32;
  uint32_t v = kTwoOverPi[word] << shift;
  if (shift > 0) v |= kTwoOverPi[word + 1] >> (32 - shift);
  return v;
}

}  // namespace

int ReduceByHalfPi(uint32_t mantissa, int exponent, double& rest) {
  // x * 2/pi = m * sum(bit_i * 2^(e - i)). The bits with e - i >= 3 add multiples of 8, which
  // leave n mod 8 as it is: what counts are 96 bits from bit e - 2 on, three of them above
  // the point. Their product with m is then (hi, mid, lo) with the point after bit 93.
  const int first = exponent - 2;
  const uint64_t m = mantissa;
  const uint64_t lo = m * Bits32(first + 64);
  const uint64_t mid = m * Bits32(first + 32) + (lo >> 32);
  const uint64_t hi = m * Bits32(first) + (mid >> 32);
  int n = static_cast<int>((hi >> 29) & 7);
  // The fraction's first 64 bits (the truncated bits of 2/pi leave it short by under 2^-69).
  uint64_t fraction = ((hi & ((uint64_t{1} << 29) - 1)) << 35) | ((mid & 0xFFFFFFFF) << 3) |
                      ((lo & 0xFFFFFFFF) >> 29);
  // From half a quarter turn on, the rest is taken from the next quarter turn, below it.
  if (fraction >> 63) n = (n + 1) & 7;
  const auto signedFraction = static_cast<int64_t>(fraction);  // in [-1/2, 1/2) * 2^64
  constexpr double kHalfPiOver2To64 = 1.5707963267948966 / 18446744073709551616.0;
  rest = static_cast<double>(signedFraction) * kHalfPiOver2To64;
  return n;
}

}  // namespace tp
