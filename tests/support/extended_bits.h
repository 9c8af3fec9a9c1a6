// Moving values between the native x87 long double and SoftExtended by their
// ten bytes, and printing them as bits, for the tests that compare the two.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "state/extended.h"
#include "state/soft_extended.h"

namespace brommel::testing {

inline SoftExtended SoftFromNative(long double X) {
  std::uint64_t mantissa = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&mantissa, &X, 8);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&X) + 8, 2);
  return SoftExtended::FromBits((signExponent & 0x8000) != 0, signExponent & 0x7FFF, mantissa);
}

inline long double NativeFromSoft(SoftExtended X) {
  long double value = 0;
  const std::uint64_t mantissa = X.MantissaBits();
  const std::uint16_t signExponent = X.SignExponentBits();
  std::memcpy(&value, &mantissa, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, 2);
  return value;
}

// A native value as the build's Extended, bit for bit: for tests that form
// their expected values with the native type and pass them to the code.
template <typename T = Extended>
T AsExtended(long double X) {
  if constexpr (std::same_as<T, long double>) {
    return X;
  } else {
    return SoftFromNative(X);
  }
}

inline bool SameBits(long double Native, SoftExtended Soft) {
  const SoftExtended native = SoftFromNative(Native);
  return native.MantissaBits() == Soft.MantissaBits() &&
         native.SignExponentBits() == Soft.SignExponentBits();
}

// "4000:C90FDAA22168C235": sign and exponent, then the mantissa.
inline std::string Bits(SoftExtended X) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", X.SignExponentBits(),
                static_cast<unsigned long long>(X.MantissaBits()));
  return text;
}
inline std::string Bits(long double X) {
  return Bits(SoftFromNative(X));
}

// Distance in units of the last place between two finite values of the
// same sign (the count of representable values between them).
inline std::uint64_t UlpDistance(SoftExtended A, SoftExtended B) {
  const auto ordinal = [](SoftExtended X) {
    // Exponent and mantissa side by side count the values upwards, with
    // subnormals (exponent 0, integer bit clear) below the normals.
    const std::uint64_t exponent = X.SignExponentBits() & 0x7FFF;
    const std::uint64_t fraction = X.MantissaBits() & ~(std::uint64_t{1} << 63);
    const unsigned __int128 value = ((unsigned __int128)exponent << 63) | fraction;
    return value;
  };
  const auto a = ordinal(A), b = ordinal(B);
  return static_cast<std::uint64_t>(a > b ? a - b : b - a);
}

}  // namespace brommel::testing
