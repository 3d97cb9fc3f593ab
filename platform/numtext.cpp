// Exact decimal reading and writing of doubles; see numtext.h.
//
// Both directions come down to comparing or dividing exact integers: a double is m * 2^e and
// a decimal is digits * 10^k, so a small unsigned big integer (32-bit limbs, lowest first)
// decides every rounding. Reading guesses the double with plain arithmetic, which is within
// a few units in the last place, and then moves it one unit at a time until the decimal lies
// between the midpoints to its neighbours.
#include "platform/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tp::numtext {

namespace {

class Big {
 public:
  explicit Big(uint64_t v = 0) {
    while (v) {
      limbs_.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }
  bool IsZero() const { return limbs_.empty(); }

  void MulAdd(uint32_t mul, uint32_t add = 0) {
    uint64_t carry = add;
    for (uint32_t& l : limbs_) {
      const uint64_t t = uint64_t{l} * mul + carry;
      l = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    Trim();
  }
  void MulPow10(int n) {
    for (; n >= 9; n -= 9) MulAdd(1000000000u);
    static constexpr uint32_t kPow10[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};
    if (n > 0) MulAdd(kPow10[n]);
  }
  void ShiftLeft(int bits) {
    if (IsZero() || bits <= 0) return;
    limbs_.insert(limbs_.begin(), static_cast<size_t>(bits / 32), 0u);
    if (const int b = bits % 32) {
      uint32_t carry = 0;
      for (uint32_t& l : limbs_) {
        const uint32_t next = l >> (32 - b);
        l = (l << b) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
  }
  // this >> bits, with how the bits shifted out compare to half of 2^bits (-1, 0 or 1).
  int ShiftRight(int bits) {
    if (bits <= 0) return -1;  // nothing dropped: below half
    const size_t whole = static_cast<size_t>(bits / 32);
    const int b = bits % 32;
    // The dropped part against half: its top bit, then whether anything under it is set.
    const int top = bits - 1;
    const bool topSet = Bit(top);
    bool lowerSet = false;
    for (int i = 0; i < top && !lowerSet; ++i) lowerSet = Bit(i);
    const int half = topSet ? (lowerSet ? 1 : 0) : -1;
    if (whole >= limbs_.size()) {
      limbs_.clear();
      return half;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    if (b) {
      for (size_t i = 0; i < limbs_.size(); ++i) {
        const uint32_t hi = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
        limbs_[i] = (limbs_[i] >> b) | (hi << (32 - b));
      }
    }
    Trim();
    return half;
  }
  bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1); }
  void AddOne() { MulAdd(1, 1); }
  // Divides by d and returns the remainder.
  uint32_t DivSmall(uint32_t d) {
    uint64_t rem = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const uint64_t cur = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    Trim();
    return static_cast<uint32_t>(rem);
  }
  std::string Digits() const {
    if (IsZero()) return "0";
    Big v = *this;
    std::string out;
    while (!v.IsZero()) {
      uint32_t chunk = v.DivSmall(1000000000u);
      for (int i = 0; i < 9; ++i, chunk /= 10) out += static_cast<char>('0' + chunk % 10);
    }
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out;
  }
  friend int Compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

 private:
  bool Bit(int i) const {
    const size_t limb = static_cast<size_t>(i / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (i % 32)) & 1u);
  }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// A finite positive double as m * 2^e with m an integer below 2^53.
struct Binary {
  uint64_t m;
  int e;
};
Binary Decompose(double v) {
  uint64_t bits;  // (the browser's standard library has no std::bit_cast yet)
  std::memcpy(&bits, &v, sizeof bits);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0) return {fraction, -1074};  // subnormal
  return {fraction | (uint64_t{1} << 52), field - 1075};
}

// Compares digits * 10^k with c * 2^t exactly.
int CompareDecimal(const std::string& digits, int k, uint64_t c, int t) {
  Big left;
  for (char d : digits) left.MulAdd(10, static_cast<uint32_t>(d - '0'));
  Big right(c);
  if (k >= 0)
    left.MulPow10(k);
  else
    right.MulPow10(-k);
  if (t >= 0)
    right.ShiftLeft(t);
  else
    left.ShiftLeft(-t);
  return Compare(left, right);
}

// 10^n for |n| <= 172 (all that Nearest asks for). Exact up to 10^22; beyond, 10^22 (exact)
// times itself and an exact 10^(n mod 22): up to 7 products that round by half an ulp each,
// and a division for n < 0, so within 8 * 2^-53 of 10^n.
double Pow10(int n) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n < 0) return 1 / Pow10(-n);
  double p = kExact[n % 22];
  for (int q = n / 22; q > 0; --q) p *= 1e22;
  return p;
}

// The double next to x up (by 1) or down (by -1), for a positive finite x: its neighbour in
// the order of the bits.
double Neighbour(double x, int by) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits += static_cast<uint64_t>(static_cast<int64_t>(by));
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// digits (no leading zeros, not empty) * 10^k, positive, to the nearest double.
double Nearest(const std::string& digits, int k) {
  const int size = static_cast<int>(digits.size());
  if (size + k > 310) return std::numeric_limits<double>::infinity();
  if (size + k < -325) return 0;
  // The first 19 digits make an exact integer; the rest only move the value a little.
  const int used = std::min(size, 19);
  uint64_t lead = 0;
  for (int i = 0; i < used; ++i) lead = lead * 10 + static_cast<uint64_t>(digits[i] - '0');
  const int scale = k + (size - used);
  if (size <= 15 && scale >= -22 && scale <= 22) {
    // Both operands exact, so the one rounding of * or / is the correct one.
    const double m = static_cast<double>(lead);
    return scale >= 0 ? m * Pow10(scale) : m / Pow10(-scale);
  }
  // A first guess, split so that neither factor leaves the range of doubles: scale is in
  // [-344, 309], so either power's exponent is at most 172 either way. lead's conversion and
  // the two products round by half an ulp each, and each power is within 8 * 2^-53, so the
  // guess is within 19 * 2^-53 of the value: 19 ulps at most, which the steps below (one
  // ulp each, up to 64) mend.
  const int half = scale / 2;
  double x = static_cast<double>(lead) * Pow10(half) * Pow10(scale - half);
  if (!(x > 0)) x = std::numeric_limits<double>::denorm_min();
  if (std::isinf(x)) x = std::numeric_limits<double>::max();
  for (int step = 0; step < 64; ++step) {
    const Binary b = Decompose(x);
    // The midpoints to the neighbours: (2m + 1) 2^(e-1) above; below the same, except where
    // m is a power of two whose lower neighbour lies half as far.
    const int up = CompareDecimal(digits, k, 2 * b.m + 1, b.e - 1);
    if (up > 0 || (up == 0 && (b.m & 1))) {
      // Above the largest double's upper midpoint (or on it: its m is odd) lies infinity.
      if (x == std::numeric_limits<double>::max()) return std::numeric_limits<double>::infinity();
      x = Neighbour(x, 1);
      if (up == 0) return x;
      continue;
    }
    if (up == 0) return x;
    const bool narrow = b.m == (uint64_t{1} << 52) && b.e > -1074;
    const int down = narrow ? CompareDecimal(digits, k, 4 * b.m - 1, b.e - 2)
                            : CompareDecimal(digits, k, 2 * b.m - 1, b.e - 1);
    if (down < 0 || (down == 0 && (b.m & 1))) {
      x = Neighbour(x, -1);
      if (down == 0 || x == 0) return x;
      continue;
    }
    return x;
  }
  return x;
}

}  // namespace

std::optional<double> Parse(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;  // significant digits, without leading zeros
  int k = 0;           // the value is digits * 10^k
  size_t seen = 0;
  auto take = [&](bool fraction) {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++seen) {
      if (!(digits.empty() && text[i] == '0')) digits += text[i];
      if (fraction) --k;
    }
  };
  take(false);
  if (i < text.size() && text[i] == '.') {
    ++i;
    take(true);
  }
  if (seen == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= text.size()) return std::nullopt;
    long exp = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      exp = std::min(exp * 10 + (text[i] - '0'), 100000L);
    if (i < text.size()) return std::nullopt;
    k += static_cast<int>(expNegative ? -exp : exp);
  }
  if (i != text.size()) return std::nullopt;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++k;
  }
  // No midpoint between two doubles has more than 767 significant digits, so past the first
  // 780 the digits only say that something non-zero follows, which one digit 1 says as well.
  // That keeps the big numbers small for a text of any length (a value edited by hand).
  constexpr size_t kKept = 780;
  if (digits.size() > kKept) {
    k += static_cast<int>(digits.size() - kKept) - 1;
    digits.resize(kKept);
    digits += '1';
  }
  const double v = digits.empty() ? 0.0 : Nearest(digits, k);
  return negative ? -v : v;
}

std::string Fixed(double v, int decimals) {
  decimals = std::clamp(decimals, 0, 17);
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  std::string out = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return out + "inf";
  // round(|v| * 10^decimals), ties to even, as an exact integer.
  const Binary b = Decompose(std::fabs(v));
  Big n(b.m);
  n.MulPow10(decimals);
  if (b.e >= 0) {
    n.ShiftLeft(b.e);
  } else {
    const int dropped = n.ShiftRight(-b.e);
    if (dropped > 0 || (dropped == 0 && n.IsOdd())) n.AddOne();
  }
  std::string digits = n.Digits();
  if (decimals == 0) return out + digits;
  if (digits.size() <= static_cast<size_t>(decimals))
    digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
  return out + digits;
}

}  // namespace tp::numtext
