// The target attributes of the vector code, defined once. A function built
// for an instruction set above the x86-64 baseline carries one of these and
// lives in a file whose name ends in that set (_avx2, _avx512); it runs only
// when ActiveSimdLevel() (state/simd_level.h) is at least that level.
#pragma once

// The Avx2 level without and with fused multiply-adds (every processor with
// AVX2 has them, and the level requires both).
#define BROMMEL_AVX2 __attribute__((target("avx2")))
#define BROMMEL_AVX2_FMA __attribute__((target("avx2,fma")))
// The Avx512 level.
#define BROMMEL_AVX512 __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq,avx512bw")))
// For small helpers that must be inlined into their vector callers.
#define BROMMEL_ALWAYS_INLINE __attribute__((always_inline))
#define BROMMEL_INLINE BROMMEL_ALWAYS_INLINE inline
