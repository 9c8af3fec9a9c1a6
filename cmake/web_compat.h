// Included first in every file of the WebAssembly build (cmake/web.cmake):
// what the C++ library of Debian's emscripten lacks of C++20, supplied by
// the compiler's own built-in.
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
