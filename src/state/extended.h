// The extended-precision type of the defining arithmetic: 64-bit mantissa,
// 15-bit exponent, every operation rounded once to nearest with ties to even.
// Every formula that the frames depend on is evaluated in this type and
// rounded to float or double exactly where it says so.
#pragma once

#include <cfloat>
#include <numbers>

namespace brommel {

// On x86-64 Linux the native long double is this format, computed by the x87
// unit.
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");
using Extended = long double;

constexpr Extended Pi = std::numbers::pi_v<long double>;

}  // namespace brommel
