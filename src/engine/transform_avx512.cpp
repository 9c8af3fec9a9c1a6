// AVX-512 view transform of the fast engine, chosen at run time: eight
// triangles at a time, their nine coordinates transposed into columns of
// eight doubles, turned and certified by the body the AVX2 kernel uses,
// and transposed back into the triangles' position fields. A triangle with
// any uncertain coordinate is turned again by TurnEachTriangleAvx2
// (its target untouched until then); so is a list's last partial batch.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/certified_avx2.h"
#include "engine/engine_kernels.h"
#include "state/simd_targets.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversion
// intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace brommel::kernels {
namespace {

constexpr int Batch = 8;
// Floats per Triangle; the position fields of corner k are at 5k, 5k + 1
// and 5k + 2.
constexpr int TriangleFloats = 16;
static_assert(sizeof(Triangle) == TriangleFloats * sizeof(float));
// The nine position fields of a triangle.
constexpr __mmask16 PositionFields = 0x1CE7;

// In every 128-bit lane, the 4x4 transpose of the four registers' elements
// (its own inverse).
BROMMEL_AVX512 BROMMEL_INLINE void TransposeLanes(__m512& A, __m512& B, __m512& C, __m512& D) {
  const __m512 T0 = _mm512_unpacklo_ps(A, B), T1 = _mm512_unpackhi_ps(A, B);
  const __m512 T2 = _mm512_unpacklo_ps(C, D), T3 = _mm512_unpackhi_ps(C, D);
  A = _mm512_shuffle_ps(T0, T2, 0x44);
  B = _mm512_shuffle_ps(T0, T2, 0xEE);
  C = _mm512_shuffle_ps(T1, T3, 0x44);
  D = _mm512_shuffle_ps(T1, T3, 0xEE);
}

// After TransposeLanes on rows 0-3 (S[0..3]) and rows 4-7 (S[4..7]), field
// 4L + j of the eight triangles lies in lane L of S[j] (rows 0-3) and of
// S[j + 4] (rows 4-7). Pair(S, j, La, Lb) gathers fields 4La + j and
// 4Lb + j into the low and high halves of one register (eight floats each).
template <int La, int Lb>
BROMMEL_AVX512 BROMMEL_INLINE __m512 Pair(const __m512 (&S)[8], int j) {
  // [a rows 0-3, b rows 0-3, a rows 4-7, b rows 4-7], then lanes 0,2,1,3.
  const __m512 Q = _mm512_shuffle_f32x4(S[j], S[j + 4], La | Lb << 2 | La << 4 | Lb << 6);
  return _mm512_shuffle_f32x4(Q, Q, 0xD8);
}

// Undoes Pair for the output: from a register holding field a in its low
// half and field b in its high half, the lanes [a 0-3, b 0-3, a 4-7, b 4-7].
BROMMEL_AVX512 BROMMEL_INLINE __m512 Unpair(__m256 A, __m256 B) {
  const __m512 P = _mm512_insertf32x8(_mm512_castps256_ps512(A), B, 1);
  return _mm512_shuffle_f32x4(P, P, 0xD8);
}

BROMMEL_AVX512 BROMMEL_INLINE __m512d Low(__m512 P) {
  return _mm512_cvtps_pd(_mm512_castps512_ps256(P));
}
BROMMEL_AVX512 BROMMEL_INLINE __m512d High(__m512 P) {
  return _mm512_cvtps_pd(_mm512_extractf32x8_ps(P, 1));
}

// Eight lanes of AVX-512 for the transform's body (transform_lanes.h).
struct EightLanes {
  using Double = __m512d;
  using Narrow = __m256;
  BROMMEL_AVX512 static BROMMEL_INLINE Double Set(double V) { return _mm512_set1_pd(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Double Add(Double A, Double B) {
    return _mm512_add_pd(A, B);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Double Sub(Double A, Double B) {
    return _mm512_sub_pd(A, B);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Double Mul(Double A, Double B) {
    return _mm512_mul_pd(A, B);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Double Abs(Double V) { return _mm512_abs_pd(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Double FusedMulAdd(Double A, Double B, Double C) {
    return _mm512_fmadd_pd(A, B, C);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Narrow ToFloats(Double V) { return _mm512_cvtpd_ps(V); }
};

}  // namespace
}  // namespace brommel::kernels

BROMMEL_BEGIN_AVX512
#include "engine/transform_lanes.h"
BROMMEL_END_TARGET

namespace brommel::kernels {
namespace {

using Terms = TurnLanes<EightLanes>;

// x', y', z' of corner k for eight triangles, and Certain cleared where any
// of them is not certified.
BROMMEL_AVX512 BROMMEL_INLINE void TurnCorners(const Terms& T, __m512d X, __m512d Y, __m512d Z,
                                               __m256 (&Out)[3], __mmask8& Certain) {
  __m256 Above[3];
  T.Turn(X, Y, Z, Out, Above);
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    Certain &= static_cast<__mmask8>(_mm256_movemask_ps(certified::SameFloats(Out[i], Above[i])));
  }
}

// Turns the eight triangles from Source into the rows R (position fields
// only); returns the triangles whose nine coordinates are all certain.
BROMMEL_AVX512 BROMMEL_INLINE __mmask8 TurnBatch(const Terms& T, const Triangle* Source,
                                                 __m512 (&R)[8]) {
  __m512 S[8];
#pragma GCC unroll 9
  for (int i = 0; i < Batch; ++i) {
    S[i] = _mm512_loadu_ps(reinterpret_cast<const float*>(Source + i));
  }
  TransposeLanes(S[0], S[1], S[2], S[3]);
  TransposeLanes(S[4], S[5], S[6], S[7]);
  // Fields 0 and 12 (x1, z3), 1 and 5 (y1, x2), 2 and 6 (z1, y2), 10 (x3),
  // 7 and 11 (z2, y3).
  const __m512 P0 = Pair<0, 3>(S, 0), P1 = Pair<0, 1>(S, 1), P2 = Pair<0, 1>(S, 2);
  const __m512 P3 = Pair<2, 2>(S, 2), P4 = Pair<1, 2>(S, 3);
  __mmask8 Certain = 0xFF;
  __m256 C1[3], C2[3], C3[3];
  TurnCorners(T, Low(P0), Low(P1), Low(P2), C1, Certain);
  TurnCorners(T, High(P1), High(P2), Low(P4), C2, Certain);
  TurnCorners(T, Low(P3), High(P4), High(P0), C3, Certain);
  // Back: fields 4L + j of the output into lane L of R[j] and R[j + 4].
  const __m512 Q0 = Unpair(C1[0], C3[2]);  // x1 (lane 0), z3 (lane 3)
  const __m512 Q1 = Unpair(C1[1], C2[0]);  // y1 (0), x2 (1)
  const __m512 Q2 = Unpair(C1[2], C2[1]);  // z1 (0), y2 (1)
  const __m512 Q3 = Unpair(C3[0], C3[0]);  // x3 (2)
  const __m512 Q4 = Unpair(C2[2], C3[1]);  // z2 (1), y3 (2)
  R[0] = _mm512_shuffle_f32x4(Q0, Q0, 0 | 1 << 6);
  R[4] = _mm512_shuffle_f32x4(Q0, Q0, 2 | 3 << 6);
  R[1] = _mm512_shuffle_f32x4(Q1, Q1, 0 | 1 << 2);
  R[5] = _mm512_shuffle_f32x4(Q1, Q1, 2 | 3 << 2);
  R[2] = _mm512_shuffle_f32x4(Q2, Q3, 0 | 1 << 2 | 0 << 4);
  R[6] = _mm512_shuffle_f32x4(Q2, Q3, 2 | 3 << 2 | 2 << 4);
  R[3] = _mm512_shuffle_f32x4(Q4, Q4, 0 << 2 | 1 << 4);
  R[7] = _mm512_shuffle_f32x4(Q4, Q4, 2 << 2 | 3 << 4);
  TransposeLanes(R[0], R[1], R[2], R[3]);
  TransposeLanes(R[4], R[5], R[6], R[7]);
  return Certain;
}

}  // namespace

BROMMEL_AVX512 void TransformModelAvx512(const ViewTransform& View,
                                         std::span<const Triangle> Source,
                                         std::span<Triangle> Target) {
  const Terms T(View);
  std::size_t i = 0;
  for (; i + Batch <= Source.size(); i += Batch) {
    // All eight triangles are read before any is written, so a list may be
    // transformed in place.
    __m512 R[8];
    const __mmask8 Certain = TurnBatch(T, &Source[i], R);
#pragma GCC unroll 9
    for (int k = 0; k < Batch; ++k) {
      if ((Certain >> k) & 1) {
        _mm512_mask_storeu_ps(reinterpret_cast<float*>(&Target[i + k]), PositionFields, R[k]);
      }
    }
    for (unsigned Left = static_cast<unsigned>(~Certain) & 0xFFu; Left != 0; Left &= Left - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(Left));
      TurnEachTriangleAvx2(View, Source.subspan(k, 1), Target.subspan(k, 1), false);
    }
  }
  TurnEachTriangleAvx2(View, Source.subspan(i), Target.subspan(i), false);
}

// A sky corner at z' <= 0 (or NaN) ends its triangle after its z' is
// written: corner k's x' and y' and corner k + 1's z' are written only while
// every z' so far is positive.
BROMMEL_AVX512 void TransformSkyAvx512(const ViewTransform& View, std::span<const Triangle> Source,
                                       std::span<Triangle> Target) {
  const Terms T(View);
  std::size_t i = 0;
  for (; i + Batch <= Source.size(); i += Batch) {
    __m512 R[8];
    const __mmask8 Certain = TurnBatch(T, &Source[i], R);
#pragma GCC unroll 9
    for (int k = 0; k < Batch; ++k) {
      if (!((Certain >> k) & 1)) {
        TurnEachTriangleAvx2(View, Source.subspan(i + k, 1), Target.subspan(i + k, 1), true);
        continue;
      }
      // z'1, z'2, z'3 are fields 2, 7 and 12.
      const __mmask16 Positive = _mm512_cmp_ps_mask(R[k], _mm512_setzero_ps(), _CMP_GT_OQ);
      __mmask16 Fields = 0x0004;  // z'1
      if (Positive & 0x0004) {
        Fields |= 0x0083;  // x'1, y'1, z'2
        if (Positive & 0x0080) {
          Fields |= 0x1060;                         // x'2, y'2, z'3
          if (Positive & 0x1000) Fields |= 0x0C00;  // x'3, y'3
        }
      }
      _mm512_mask_storeu_ps(reinterpret_cast<float*>(&Target[i + k]), Fields, R[k]);
    }
  }
  TurnEachTriangleAvx2(View, Source.subspan(i), Target.subspan(i), true);
}

}  // namespace brommel::kernels
