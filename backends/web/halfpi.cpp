// The page's C library reduces a float angle of 2^28 * pi/2 or more for sinf and cosf by
// calling __rem_pio2_large(x, y, e0, 1, 0), its general routine for doubles up to 2^1024, with
// x[0] the angle's 24-bit mantissa and e0 its exponent less 23. Defined here, in the program
// itself, it is taken before the library's, whose 2.7 KB table of the bits of 2/pi then stays
// out of the download (platform/halfpi.h). The page has no double sine or cosine, the only
// other callers: one added later stops here, loudly, rather than reduce wrongly.
// Dependencies: platform/halfpi.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/halfpi.h"

extern "C" int __rem_pio2_large(double* x, double* y, int e0, int nx, int prec) {
  if (nx != 1 || prec != 0 || e0 < 3 || e0 > 104) {
    std::fputs("halfpi: a double angle is reduced through the float's routine\n", stderr);
    std::abort();
  }
  return tp::ReduceByHalfPi(static_cast<uint32_t>(x[0]), e0, y[0]);
}
