// Eight triangles of a list as lanes (internal to the AVX2 transform and
// screening): their fields transposed into columns of eight lanes and back,
// and the small lane helpers both stages use. Built for AVX2 only.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/engine_kernels.h"
#include "state/simd_targets.h"
#include "state/triangles.h"

namespace brommel::kernels::lanes {

// Floats per Triangle, and the offset of a corner's first field.
constexpr int TriangleFloats = 16;
constexpr int CornerFloats = 5;
static_assert(sizeof(Triangle) == TriangleFloats * sizeof(float));

// One column of 8 floats as two halves of 4 doubles.
struct Wide {
  __m256d Low, High;
};

BROMMEL_AVX2 inline Wide Widen(__m256 V) {
  return {_mm256_cvtps_pd(_mm256_castps256_ps128(V)), _mm256_cvtps_pd(_mm256_extractf128_ps(V, 1))};
}

BROMMEL_AVX2 inline __m256i Join(__m128i Low, __m128i High) {
  return _mm256_set_m128i(High, Low);
}

BROMMEL_AVX2 inline std::uint32_t Bits(__m256 Mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_ps(Mask));
}

BROMMEL_AVX2 inline __m256d Magnitude(__m256d V) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), V);
}

BROMMEL_AVX2 inline __m256 Magnitude(__m256 V) {
  return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), V);
}

// The sixteen fields of eight consecutive triangles as sixteen columns of
// eight lanes (field F of triangle i in lane i of column F): two 8x8
// transposes of the rows, far cheaper here than sixteen gathers.
struct Columns {
  __m256 Of[16];

  BROMMEL_AVX2 BROMMEL_INLINE explicit Columns(TriangleBatch List) {
    const auto* Base = reinterpret_cast<const float*>(List.data());
#pragma GCC unroll 2
    for (int Half = 0; Half < 2; ++Half) {
      __m256 R[8];
#pragma GCC unroll 9
      for (int i = 0; i < 8; ++i) R[i] = _mm256_loadu_ps(Base + i * TriangleFloats + Half * 8);
      Transpose(R);
#pragma GCC unroll 9
      for (int j = 0; j < 8; ++j) Of[Half * 8 + j] = R[j];
    }
  }

  BROMMEL_AVX2 BROMMEL_INLINE static void Transpose(__m256 (&R)[8]) {
    const __m256 T0 = _mm256_unpacklo_ps(R[0], R[1]), T1 = _mm256_unpackhi_ps(R[0], R[1]);
    const __m256 T2 = _mm256_unpacklo_ps(R[2], R[3]), T3 = _mm256_unpackhi_ps(R[2], R[3]);
    const __m256 T4 = _mm256_unpacklo_ps(R[4], R[5]), T5 = _mm256_unpackhi_ps(R[4], R[5]);
    const __m256 T6 = _mm256_unpacklo_ps(R[6], R[7]), T7 = _mm256_unpackhi_ps(R[6], R[7]);
    const __m256 S0 = _mm256_shuffle_ps(T0, T2, 0x44), S1 = _mm256_shuffle_ps(T0, T2, 0xEE);
    const __m256 S2 = _mm256_shuffle_ps(T1, T3, 0x44), S3 = _mm256_shuffle_ps(T1, T3, 0xEE);
    const __m256 S4 = _mm256_shuffle_ps(T4, T6, 0x44), S5 = _mm256_shuffle_ps(T4, T6, 0xEE);
    const __m256 S6 = _mm256_shuffle_ps(T5, T7, 0x44), S7 = _mm256_shuffle_ps(T5, T7, 0xEE);
    R[0] = _mm256_permute2f128_ps(S0, S4, 0x20);
    R[1] = _mm256_permute2f128_ps(S1, S5, 0x20);
    R[2] = _mm256_permute2f128_ps(S2, S6, 0x20);
    R[3] = _mm256_permute2f128_ps(S3, S7, 0x20);
    R[4] = _mm256_permute2f128_ps(S0, S4, 0x31);
    R[5] = _mm256_permute2f128_ps(S1, S5, 0x31);
    R[6] = _mm256_permute2f128_ps(S2, S6, 0x31);
    R[7] = _mm256_permute2f128_ps(S3, S7, 0x31);
  }
};

// In each 128-bit half, the 4x4 transpose of four registers' elements.
BROMMEL_AVX2 BROMMEL_INLINE void TransposeQuarters(__m256 A, __m256 B, __m256 C, __m256 D,
                                                   __m256 (&Out)[4]) {
  const __m256 T0 = _mm256_unpacklo_ps(A, B), T1 = _mm256_unpackhi_ps(A, B);
  const __m256 T2 = _mm256_unpacklo_ps(C, D), T3 = _mm256_unpackhi_ps(C, D);
  Out[0] = _mm256_shuffle_ps(T0, T2, 0x44);
  Out[1] = _mm256_shuffle_ps(T0, T2, 0xEE);
  Out[2] = _mm256_shuffle_ps(T1, T3, 0x44);
  Out[3] = _mm256_shuffle_ps(T1, T3, 0xEE);
}

// The nine position columns (x1, y1, z1, x2, ..., z3) of eight triangles:
// fields 0-7 by an 8x8 transpose, fields 10-12 by 4x4 transposes of the
// quarters 10-13 of triangles i (low half) and i + 4 (high half).
BROMMEL_AVX2 BROMMEL_INLINE void LoadPositions(const Triangle* Source, __m256 (&P)[9]) {
  const auto* Base = reinterpret_cast<const float*>(Source);
  __m256 R[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) R[i] = _mm256_loadu_ps(Base + i * TriangleFloats);
  Columns::Transpose(R);
  P[0] = R[0], P[1] = R[1], P[2] = R[2], P[3] = R[5], P[4] = R[6], P[5] = R[7];
  __m256 Q[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    Q[i] = _mm256_loadu2_m128(Base + (i + 4) * TriangleFloats + 2 * CornerFloats,
                              Base + i * TriangleFloats + 2 * CornerFloats);
  }
  __m256 Third[4];
  TransposeQuarters(Q[0], Q[1], Q[2], Q[3], Third);
  P[6] = Third[0], P[7] = Third[1], P[8] = Third[2];
}

}  // namespace brommel::kernels::lanes
