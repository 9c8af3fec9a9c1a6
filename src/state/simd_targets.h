// The target attributes of the vector code, defined once. A function built
// for an instruction set above the x86-64 baseline carries one of these and
// lives in a file whose name ends in that set (_avx2, _avx512); it runs only
// when ActiveSimdLevel() (state/simd_level.h) is at least that level.
#pragma once

// The Avx2 level without and with fused multiply-adds (every processor with
// AVX2 has them, and the level requires both).
#define BROMMEL_AVX2 __attribute__((target("avx2")))
#define BROMMEL_AVX2_FMA __attribute__((target("avx2,fma")))
// Carry-less products with SSE4.1, which the Avx2 level includes.
#define BROMMEL_CLMUL __attribute__((target("pclmul,sse4.1")))
// The Avx512 level.
#define BROMMEL_AVX512 __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq,avx512bw")))
// The same targets for a stretch of code, such as a body written once for two
// widths that each including file compiles under its own target:
//   BROMMEL_BEGIN_AVX2_FMA ... BROMMEL_END_TARGET
// clang has no target pragma; it attaches the attribute to every function
// declared in the stretch instead.
// clang-format off
#if defined(__clang__)
#define BROMMEL_BEGIN_AVX2_FMA _Pragma( \
  "clang attribute push (__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define BROMMEL_BEGIN_AVX512 _Pragma("clang attribute push (__attribute__((target( \
  \"avx2,fma,avx512f,avx512vl,avx512dq,avx512bw\"))), apply_to = function)")
#define BROMMEL_END_TARGET _Pragma("clang attribute pop")
#else
#define BROMMEL_BEGIN_AVX2_FMA _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define BROMMEL_BEGIN_AVX512 _Pragma("GCC push_options") \
  _Pragma("GCC target(\"avx2,fma,avx512f,avx512vl,avx512dq,avx512bw\")")
#define BROMMEL_END_TARGET _Pragma("GCC pop_options")
#endif
// clang-format on

// For small helpers that must be inlined into their vector callers.
#define BROMMEL_ALWAYS_INLINE __attribute__((always_inline))
#define BROMMEL_INLINE BROMMEL_ALWAYS_INLINE inline
