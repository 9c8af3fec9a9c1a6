// Included first in every file of the WebAssembly build (cmake/web.cmake):
// what the C++ library of Debian's emscripten lacks of C++20, supplied by
// the compiler's own built-in, and the SSE2 conversions to integers that its
// SSE2 translation makes slow, made fast with the same results.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& Value) noexcept {
  return __builtin_bit_cast(To, Value);
}
}  // namespace std
#endif

// The SSE2 conversions to integers that the emulation does through a call of
// lrint per lane, done inline with WebAssembly's own rounding instructions,
// with x86's result for values out of range and NaN (the lowest integer).
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace brommel::web_compat {

constexpr double Int32Range = 2147483648.0;
constexpr double Int64Range = 9223372036854775808.0;

inline std::int32_t Int32OrIndefinite(double Whole) {
  return Whole >= -Int32Range && Whole < Int32Range ? static_cast<std::int32_t>(Whole)
                                                    : INT32_MIN;
}

inline int NearestInt32(__m128d A) { return Int32OrIndefinite(__builtin_rint(A[0])); }
inline int NearestInt32(__m128 A) { return Int32OrIndefinite(__builtin_rint(double{A[0]})); }
inline long long NearestInt64(__m128d A) {
  const double whole = __builtin_rint(A[0]);
  return whole >= -Int64Range && whole < Int64Range ? static_cast<long long>(whole) : INT64_MIN;
}
inline __m128i NearestInt32Pair(__m128d A) {
  return _mm_setr_epi32(Int32OrIndefinite(__builtin_rint(A[0])),
                        Int32OrIndefinite(__builtin_rint(A[1])), 0, 0);
}
inline __m128i TruncatedInt32Pair(__m128d A) {
  return _mm_setr_epi32(Int32OrIndefinite(__builtin_trunc(A[0])),
                        Int32OrIndefinite(__builtin_trunc(A[1])), 0, 0);
}

}  // namespace brommel::web_compat

#define _mm_cvtsd_si32(A) ::brommel::web_compat::NearestInt32(A)
#define _mm_cvtss_si32(A) ::brommel::web_compat::NearestInt32(A)
#define _mm_cvtsd_si64(A) ::brommel::web_compat::NearestInt64(A)
#define _mm_cvtpd_epi32(A) ::brommel::web_compat::NearestInt32Pair(A)
#define _mm_cvttpd_epi32(A) ::brommel::web_compat::TruncatedInt32Pair(A)
#endif
