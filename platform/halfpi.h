#pragma once
// The reduction of a huge float angle by pi/2, for the page's sine and cosine.
//
// The page's C library reduces an angle of 2^28 * pi/2 or more through a general routine
// made for doubles up to 2^1024, whose table of the bits of 2/pi is 2.7 KB of the download.
// A float never needs more than the first 200 of those bits; backends/web/halfpi.cpp hands
// the library this reduction in its place. The game's own angles are a few turns at most, so
// it only ever runs for an angle no picture uses, and then it is exact to well past a float.
// Dependencies: none.
#include <cstdint>

namespace tp {

// |x| = mantissa * 2^exponent, with mantissa in [2^23, 2^24) and exponent in [3, 104] (every
// float of 2^26 or more). Returns n mod 8 and sets rest to x - n * pi/2 (for x >= 0), with
// |rest| <= pi/4 and an error below 2^-60 of pi/2.
int ReduceByHalfPi(uint32_t mantissa, int exponent, double& rest);

}  // namespace tp
