// The view transform eight triangles at a time (AVX2 with fused
// multiply-adds): the nine position fields of a batch transposed into
// columns, turned in double precision and certified against the bound of
// ViewTransform, and written back. A triangle with any uncertain coordinate,
// and a list's last partial batch, are turned one at a time by the same body
// (TurnEachTriangleAvx2), the corners it cannot certify by the extended
// formulas (TurnCornerExtended in transform.cpp).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/certified_avx2.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_lanes_avx2.h"
#include "state/simd_targets.h"

namespace brommel::kernels {
namespace {

using namespace lanes;

// Four lanes of AVX2 for the transform's body (transform_lanes.h).
struct FourLanes {
  using Double = __m256d;
  using Narrow = __m128;
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double Set(double V) { return _mm256_set1_pd(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double Add(Double A, Double B) {
    return _mm256_add_pd(A, B);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double Sub(Double A, Double B) {
    return _mm256_sub_pd(A, B);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double Mul(Double A, Double B) {
    return _mm256_mul_pd(A, B);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double Abs(Double V) { return Magnitude(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Double FusedMulAdd(Double A, Double B, Double C) {
    return _mm256_fmadd_pd(A, B, C);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Narrow ToFloats(Double V) { return _mm256_cvtpd_ps(V); }
};

}  // namespace
}  // namespace brommel::kernels

BROMMEL_BEGIN_AVX2_FMA
#include "engine/transform_lanes.h"
BROMMEL_END_TARGET

namespace brommel::kernels {
namespace {

using TurnTerms = TurnLanes<FourLanes>;

// The nine turned columns of eight triangles; clears the lanes of Certain
// where any of a lane's values is not certified (or is a NaN).
BROMMEL_AVX2_FMA BROMMEL_INLINE void TurnPositions(const TurnTerms& T, const __m256 (&P)[9],
                                                   __m256 (&Out)[9], std::uint32_t& Certain) {
  __m256 Same = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    const __m256 X = P[3 * k], Y = P[3 * k + 1], Z = P[3 * k + 2];
    __m128 BelowLow[3], AboveLow[3], BelowHigh[3], AboveHigh[3];
    T.Turn(_mm256_cvtps_pd(_mm256_castps256_ps128(X)), _mm256_cvtps_pd(_mm256_castps256_ps128(Y)),
           _mm256_cvtps_pd(_mm256_castps256_ps128(Z)), BelowLow, AboveLow);
    T.Turn(_mm256_cvtps_pd(_mm256_extractf128_ps(X, 1)),
           _mm256_cvtps_pd(_mm256_extractf128_ps(Y, 1)),
           _mm256_cvtps_pd(_mm256_extractf128_ps(Z, 1)), BelowHigh, AboveHigh);
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      const __m256 Below = _mm256_set_m128(BelowHigh[i], BelowLow[i]);
      const __m256 Above = _mm256_set_m128(AboveHigh[i], AboveLow[i]);
      Same = _mm256_and_ps(Same, certified::SameFloats(Below, Above));
      Out[3 * k + i] = Below;
    }
  }
  Certain = Bits(Same);
}

// What a transform writes of one triangle, by the number of leading corners
// whose z' is positive (3 for every model triangle): fields 0-7, and fields
// 10-13, of the triangle as store masks.
struct WriteMasks {
  alignas(32) std::int32_t Front[8];
  alignas(16) std::int32_t Back[4];
};
constexpr WriteMasks SkyWrites[4] = {
    {{0, 0, -1, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},        // z'1 only
    {{-1, -1, -1, 0, 0, 0, 0, -1}, {0, 0, 0, 0}},     // and x'1, y'1, z'2
    {{-1, -1, -1, 0, 0, -1, -1, -1}, {0, 0, -1, 0}},  // and x'2, y'2, z'3
    {{-1, -1, -1, 0, 0, -1, -1, -1}, {-1, -1, -1, 0}},
};
constexpr int AllCorners = 3;

// Writes the turned columns into the position fields of the triangles of
// Target in Lanes, each with the masks of its entry of Levels (of
// AllCorners when Whole).
template <bool Whole>
BROMMEL_AVX2 BROMMEL_INLINE void StorePositions(const __m256 (&C)[9], Triangle* Target,
                                                std::uint32_t Lanes, const int* Levels) {
  __m256 R[8] = {C[0], C[1], C[2], C[2], C[2], C[3], C[4], C[5]};
  Columns::Transpose(R);
  // Triangle i's fields 10-13 (x'3, y'3, z'3 and one left alone) lie in
  // the low half of Third[i] (i < 4) or in the high half of Third[i - 4].
  __m256 Third[4];
  TransposeQuarters(C[6], C[7], C[8], C[8], Third);
  __m128 Back[8];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    Back[i] = _mm256_castps256_ps128(Third[i]);
    Back[i + 4] = _mm256_extractf128_ps(Third[i], 1);
  }
  auto* Base = reinterpret_cast<float*>(Target);
  if (Whole && Lanes == 0xFFu) {
    const __m256i Front =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(SkyWrites[AllCorners].Front));
    const __m128i Back4 =
        _mm_load_si128(reinterpret_cast<const __m128i*>(SkyWrites[AllCorners].Back));
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      _mm256_maskstore_ps(Base + i * TriangleFloats, Front, R[i]);
      _mm_maskstore_ps(Base + i * TriangleFloats + 2 * CornerFloats, Back4, Back[i]);
    }
    return;
  }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    if (!((Lanes >> i) & 1)) continue;
    const WriteMasks& M = SkyWrites[Whole ? AllCorners : Levels[i]];
    _mm256_maskstore_ps(Base + i * TriangleFloats,
                        _mm256_load_si256(reinterpret_cast<const __m256i*>(M.Front)), R[i]);
    _mm_maskstore_ps(Base + i * TriangleFloats + 2 * CornerFloats,
                     _mm_load_si128(reinterpret_cast<const __m128i*>(M.Back)), Back[i]);
  }
}

// A corner's x, y and z are three consecutive floats from its x.
constexpr float Triangle::*CornerX[3] = {&Triangle::X1, &Triangle::X2, &Triangle::X3};
static_assert(offsetof(Triangle, X2) == offsetof(Triangle, X1) + 20 &&
              offsetof(Triangle, X3) == offsetof(Triangle, X1) + 40);

}  // namespace

// Triangles one at a time by the same body, the three corners in lanes 0 to
// 2; a corner with any uncertain coordinate follows the extended formulas.
// Each corner is read whole before it is written, so a list may be turned in
// place. The sky: a corner whose z' is 0 or less (or NaN) ends its triangle
// after its z' is written.
BROMMEL_AVX2_FMA void TurnEachTriangleAvx2(const ViewTransform& View,
                                           std::span<const Triangle> Source,
                                           std::span<Triangle> Target, bool Sky) {
  const TurnTerms T(View);
  for (std::size_t i = 0; i < Source.size(); ++i) {
    const Triangle& In = Source[i];
    __m128 Below[3], Above[3];
    T.Turn(_mm256_cvtps_pd(_mm_setr_ps(In.X1, In.X2, In.X3, 0)),
           _mm256_cvtps_pd(_mm_setr_ps(In.Y1, In.Y2, In.Y3, 0)),
           _mm256_cvtps_pd(_mm_setr_ps(In.Z1, In.Z2, In.Z3, 0)), Below, Above);
    const int Certain =
        _mm_movemask_ps(_mm_and_ps(_mm_and_ps(certified::SameFloats(Below[0], Above[0]),
                                              certified::SameFloats(Below[1], Above[1])),
                                   certified::SameFloats(Below[2], Above[2])));
    alignas(16) float Turned[3][4];  // x', y', z' of corners 0 to 2
    for (int c = 0; c < 3; ++c) _mm_store_ps(Turned[c], Below[c]);
    for (int k = 0; k < 3; ++k) {
      float Corner[3] = {Turned[0][k], Turned[1][k], Turned[2][k]};
      if (!((Certain >> k) & 1)) TurnCornerExtended(View, &(In.*CornerX[k]), Corner, Sky);
      float* Out = &(Target[i].*CornerX[k]);
      Out[2] = Corner[2];
      if (Sky && !(Corner[2] > 0.0f)) break;
      Out[0] = Corner[0], Out[1] = Corner[1];
    }
  }
}

// All eight triangles of a batch are read before any is written, so a list
// may be transformed in place; a triangle with any uncertain value is left
// untouched and turned again by TurnEachTriangleAvx2, as is a list's last
// partial batch.
BROMMEL_AVX2_FMA void TransformModelAvx2(const ViewTransform& View,
                                         std::span<const Triangle> Source,
                                         std::span<Triangle> Target) {
  const TurnTerms Terms(View);
  std::size_t i = 0;
  for (; i + BatchSize <= Source.size(); i += BatchSize) {
    __m256 Positions[9], Turned[9];
    LoadPositions(&Source[i], Positions);
    std::uint32_t Certain;
    TurnPositions(Terms, Positions, Turned, Certain);
    StorePositions<true>(Turned, &Target[i], Certain, nullptr);
    for (std::uint32_t Left = ~Certain & 0xFFu; Left != 0; Left &= Left - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(Left));
      TurnEachTriangleAvx2(View, Source.subspan(k, 1), Target.subspan(k, 1), false);
    }
  }
  TurnEachTriangleAvx2(View, Source.subspan(i), Target.subspan(i), false);
}

// A sky corner at z' <= 0 (or NaN) ends its triangle after its z' is
// written: each lane writes the fields of its number of leading corners
// with a positive z'.
BROMMEL_AVX2_FMA void TransformSkyAvx2(const ViewTransform& View, std::span<const Triangle> Source,
                                       std::span<Triangle> Target) {
  const TurnTerms Terms(View);
  std::size_t i = 0;
  for (; i + BatchSize <= Source.size(); i += BatchSize) {
    __m256 Positions[9], Turned[9];
    LoadPositions(&Source[i], Positions);
    std::uint32_t Certain;
    TurnPositions(Terms, Positions, Turned, Certain);
    const __m256 Zero = _mm256_setzero_ps();
    const __m256i First = _mm256_castps_si256(_mm256_cmp_ps(Turned[2], Zero, _CMP_GT_OQ));
    const __m256i Second =
        _mm256_and_si256(First, _mm256_castps_si256(_mm256_cmp_ps(Turned[5], Zero, _CMP_GT_OQ)));
    const __m256i Third =
        _mm256_and_si256(Second, _mm256_castps_si256(_mm256_cmp_ps(Turned[8], Zero, _CMP_GT_OQ)));
    if (Bits(_mm256_castsi256_ps(Third)) == 0xFFu) {
      StorePositions<true>(Turned, &Target[i], Certain, nullptr);
    } else {
      // Each mask is -1 where set: the negated sum counts the corners.
      alignas(32) int Levels[BatchSize];
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(Levels),
          _mm256_sub_epi32(_mm256_setzero_si256(),
                           _mm256_add_epi32(_mm256_add_epi32(First, Second), Third)));
      StorePositions<false>(Turned, &Target[i], Certain, Levels);
    }
    for (std::uint32_t Left = ~Certain & 0xFFu; Left != 0; Left &= Left - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(Left));
      TurnEachTriangleAvx2(View, Source.subspan(k, 1), Target.subspan(k, 1), true);
    }
  }
  TurnEachTriangleAvx2(View, Source.subspan(i), Target.subspan(i), true);
}

}  // namespace brommel::kernels
