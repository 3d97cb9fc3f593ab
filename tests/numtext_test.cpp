// Reading and writing decimal numbers without the C library: every answer must be the one
// strtod and printf give here, bit for bit and character for character.
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace tp::numtext {
namespace {

uint64_t Bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

void ExpectReadsAsStrtod(const std::string& text) {
  const std::optional<double> got = Parse(text);
  ASSERT_TRUE(got) << text;
  EXPECT_EQ(Bits(*got), Bits(std::strtod(text.c_str(), nullptr))) << text;
}

std::string Printf(double v, int decimals) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

TEST(NumberTextTest, ReadsHardCasesAsTheCLibraryDoes) {
  const char* const cases[] = {
      "0",
      "-0",
      "+7",
      "0.5",
      ".5",
      "5.",
      "-.25",
      "1e3",
      "1E-3",
      "2.5e+2",
      "000123.4500",
      "0.1",
      "0.2",
      "0.3",
      "0.30000000000000004",
      "3.14159265358979323846264338327950288",
      // Halfway between two doubles, and just either side of it.
      "9007199254740993",
      "9007199254740993.0000000001",
      "9007199254740992.9999999999",
      "9007199254740995",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      // Subnormals, the smallest, half of it (to zero, ties to even) and just over half.
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "1e-320",
      "1e-400",
      // The largest double, the midpoint above it (to infinity) and just under.
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.797693134862315807e308",
      "1.7976931348623159e308",
      "1e309",
      // Many digits, and digits far from the point.
      "123456789012345678901234567890",
      "0.000000000000000000000000000123456789",
      "1766483200.123",
      "1e22",
      "1e23",
      "8.589973e9",
      "4.35679e-10",
      "1448997445238699",
  };
  for (const char* c : cases) ExpectReadsAsStrtod(c);
}

TEST(NumberTextTest, ReadsTextsOfAnyLengthAsTheCLibraryDoes) {
  // The midpoint between 1 and the next double, exactly: a tie, which goes to the even 1,
  // unless anything non-zero follows, however far out.
  const std::string tie = "1.00000000000000011102230246251565404236316680908203125";
  const std::string zeros(5000, '0');
  for (const std::string& text :
       {tie, tie + zeros, tie + zeros + "1", tie + zeros + "1e0",
        "0." + zeros + "100000000000000011102230246251565404236316680908203125e5001",
        "1." + std::string(200000, '3'), std::string(300, '9') + "." + std::string(100000, '9'),
        "0." + std::string(100000, '0') + "1"})
    ExpectReadsAsStrtod(text);
  EXPECT_EQ(*Parse(tie + zeros + "1"), std::nextafter(1.0, 2.0));
  EXPECT_EQ(*Parse(tie + zeros), 1.0);
}

TEST(NumberTextTest, ReadsLongDigitsAtEveryExponentAsTheCLibraryDoes) {
  // More than 15 digits, or a power past 10^22: the reading starts from a guess made with
  // the powers of ten and steps to the nearest double from there, which needs the guess
  // within the steps it may take, at every power that can still give a finite non-zero.
  std::mt19937_64 rng(20261225);
  const char* const leads[] = {"1", "9999999999999999999", "1000000000000000000000001",
                               "17976931348623157", "24703282292062327208828439643",
                               "44501477170144022721148195934182639518696"};
  for (int e = -370; e <= 330; ++e) {
    for (const char* lead : leads) ExpectReadsAsStrtod(std::string(lead) + "e" + std::to_string(e));
    const std::string digits = std::to_string(rng()) + std::to_string(rng() % 100000 + 100000);
    ExpectReadsAsStrtod(digits + "e" + std::to_string(e));
  }
}

TEST(NumberTextTest, RefusesWhatIsNotADecimalNumber) {
  for (const char* c : {"", "-", "+", ".", "e5", "1e", "1e+", "1.2.3", " 1", "1 ", "0x10", "inf",
                        "nan", "1,5", "--1", "1e5x"})
    EXPECT_FALSE(Parse(c)) << '"' << c << '"';
}

TEST(NumberTextTest, ReadsRandomNumbersAsTheCLibraryDoes) {
  std::mt19937_64 rng(20261223);
  for (int i = 0; i < 20000; ++i) {
    // Every double's shortest and longest texts, and random digit strings with exponents.
    const uint64_t sign_and_fraction = rng() & ~(uint64_t{0x7ff} << 52);
    const double v = std::bit_cast<double>(sign_and_fraction | (uint64_t{rng() % 2046} << 52));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    ExpectReadsAsStrtod(buf);
    std::snprintf(buf, sizeof buf, "%.15g", v);
    ExpectReadsAsStrtod(buf);
    std::string digits = std::to_string(rng() % 1000000007) + std::to_string(rng());
    digits.resize(1 + rng() % digits.size());
    ExpectReadsAsStrtod(digits + "e" + std::to_string(static_cast<int>(rng() % 700) - 350));
  }
}

TEST(NumberTextTest, WritesFixedAsPrintfDoes) {
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.5,
                          0.125,
                          0.375,
                          2.5,
                          3.5,
                          0.00005,
                          0.00015,
                          1e-5,
                          123.456,
                          1e15,
                          1e20,
                          1e300,
                          -2e-320,
                          0.1 + 0.2,
                          1.0 / 3,
                          2.0 / 3,
                          999.99995,
                          1766483200.1235,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (const double v : cases)
    for (const int d : {0, 1, 2, 4, 9, 17}) EXPECT_EQ(Fixed(v, d), Printf(v, d)) << v << " " << d;
  EXPECT_EQ(Fixed(std::nan(""), 4), "nan");
}

TEST(NumberTextTest, WritesRandomDoublesAsPrintfDoes) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // Magnitudes from 1e-12 to 1e18, where the game's numbers live, and ties made on purpose.
    const double v =
        i % 4 == 0
            ? static_cast<double>(static_cast<int64_t>(rng() % 200001) - 100000) / 8
            : std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 100) - 93);
    const int d = static_cast<int>(rng() % 10);
    ASSERT_EQ(Fixed(v, d), Printf(v, d)) << v << " " << d;
  }
}

}  // namespace
}  // namespace tp::numtext
