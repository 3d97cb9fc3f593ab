// The page's C library rounds halves away from zero (round, roundf, lround, lroundf) by taking
// the number's bits apart, in 0.4 KB of code; platform/math.h's RoundHalfAway gives the same
// answers by the machine's own truncation. Defined here, in the program itself, these are
// taken before the library's (as backends/web/halfpi.cpp is).
// Dependencies: platform/math.h.
#include "platform/math.h"

extern "C" double round(double x) {
  return tp::RoundHalfAway(x);
}

extern "C" float roundf(float x) {
  return tp::RoundHalfAway(x);
}

// As the library's: the conversion of the rounded number.
extern "C" long lround(double x) {
  return static_cast<long>(tp::RoundHalfAway(x));
}

extern "C" long lroundf(float x) {
  return static_cast<long>(tp::RoundHalfAway(x));
}
