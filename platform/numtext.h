// Decimal text of floating-point numbers, read and written exactly, without the C library's
// strtod and printf. Their floating-point paths work in long double, which the browser's
// build carries as software arithmetic: with them, a fifth of the page's code was spent on
// reading and writing a few numbers.
// Dependencies: the standard library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tp::numtext {

// The double nearest to a decimal number (ties to even, as strtod rounds), for
//   [+|-] digits [. [digits]] [(e|E) [+|-] digits]   or   [+|-] . digits [exponent]
// and nothing around it (no spaces, no hexadecimal, no "inf" or "nan"). A number too large
// for a double is an infinity, one too small a zero of its sign.
std::optional<double> Parse(std::string_view text);

// v with `decimals` digits after the point (0 to 17), rounded as printf's "%.*f" rounds: the
// exact value of the double to the nearest, ties to even. "inf", "-inf" and "nan" as printf.
std::string Fixed(double v, int decimals);

}  // namespace tp::numtext
