// The extended-precision type of the defining arithmetic: 64-bit mantissa,
// 15-bit exponent, every operation rounded once to nearest with ties to even.
// Every formula that the frames depend on is evaluated in this type and
// rounded to float or double exactly where it says so. This header is the one
// place that chooses it: the native long double where that is the x87 80-bit
// format (fast), the software SoftExtended everywhere else and whenever
// BROMMEL_PORTABLE_EXTENDED is defined. The functions below take either type,
// so code written against Extended reads the same with both.
#pragma once

#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/soft_extended.h"

namespace brommel {

#if defined(BROMMEL_PORTABLE_EXTENDED) || LDBL_MANT_DIG != 64
using Extended = SoftExtended;
#else
// On x86-64 Linux the native long double is this format, computed by the x87
// unit.
using Extended = long double;
#endif

// The native versions: templates that take exactly long double, so that a
// float or a double passed by mistake does not compile rather than quietly
// computing in its own precision (the SoftExtended versions are found
// through their argument in the same way).
template <std::same_as<long double> T>
T Sin(T X) {
  return sinl(X);
}
template <std::same_as<long double> T>
T Cos(T X) {
  return cosl(X);
}
template <std::same_as<long double> T>
T Atan(T X) {
  return atanl(X);
}
template <std::same_as<long double> T>
T Sqrt(T X) {
  return sqrtl(X);
}
template <std::same_as<long double> T>
constexpr T Abs(T X) {
  return X < 0 || (X == 0 && std::signbit(X)) ? -X : X;
}
template <std::same_as<long double> T>
bool IsNaN(T X) {
  return X != X;
}
// Nearest, ties to even; NaN and values outside the range give
// 0x8000000000000000 (the x87 integer store's "indefinite").
template <std::same_as<long double> T>
std::int64_t RoundToInt64(T X) {
  return llrintl(X);
}
// Towards zero, with the same out-of-range value (0x80000000 for 32 bits).
template <std::same_as<long double> T>
std::int64_t TruncateToInt64(T X) {
  return static_cast<std::int64_t>(X);
}
template <std::same_as<long double> T>
std::int32_t TruncateToInt32(T X) {
  return static_cast<std::int32_t>(X);
}

// The decimal number at the start of Text (optional sign, digits with an
// optional point, optional exponent), correctly rounded, as strtold reads it
// in the C locale. Returns the number of characters used, 0 for none.
std::size_t ParseExtended(std::string_view Text, long double& Value);

// A constant written by its fields (biased exponent, mantissa with the
// integer bit), for values that must not pass through a long double literal:
// where long double is wider, the literal would be rounded twice. Normal
// finite values only. T is long double or SoftExtended.
template <typename T>
constexpr T ExtendedFromFields(bool Negative, std::uint16_t Exponent, std::uint64_t Mantissa) {
  if constexpr (std::same_as<T, SoftExtended>) {
    return SoftExtended::FromBits(Negative, Exponent, Mantissa);
  } else {
    // The mantissa is exact in 64 bits; scaling by powers of two is exact too.
    T value = static_cast<T>(Mantissa);
    for (int e = Exponent - 16383 - 63; e > 0; --e) value *= 2;
    for (int e = Exponent - 16383 - 63; e < 0; ++e) value /= 2;
    return Negative ? -value : value;
  }
}
constexpr Extended MakeExtended(bool Negative, std::uint16_t Exponent, std::uint64_t Mantissa) {
  return ExtendedFromFields<Extended>(Negative, Exponent, Mantissa);
}

// pi rounded to the format: 0x4000 C90FDAA22168C235.
constexpr Extended Pi = MakeExtended(false, 0x4000, 0xC90FDAA22168C235);

}  // namespace brommel
