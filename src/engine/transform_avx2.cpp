// The view transform eight triangles at a time (AVX2 with fused
// multiply-adds): the nine position fields of a batch transposed into
// columns, turned in double precision and certified against the bound of
// ViewTransform, and written back. A triangle with any uncertain coordinate,
// and a list's last partial batch, are turned by the portable per-corner
// kernel (transform.cpp), which falls back on the extended formulas.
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

// The rotation, the camera and the bound scale of a ViewTransform in every
// lane.
struct TurnTerms {
  __m256d M[3][3];
  __m256d Camera[3];
  __m256d BoundScale;

  BROMMEL_AVX2 explicit TurnTerms(const ViewTransform& View) {
#pragma GCC unroll 9
    for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 9
      for (int j = 0; j < 3; ++j) M[i][j] = _mm256_set1_pd(View.M[i][j]);
    }
    Camera[0] = _mm256_set1_pd(View.Cx);
    Camera[1] = _mm256_set1_pd(View.Cy);
    Camera[2] = _mm256_set1_pd(View.Cz);
    BoundScale = _mm256_set1_pd(View.BoundScale);
  }
};

// x', y', z' of one corner in four lanes, each summed as the extended
// formula sums it, M0 dx + M1 dy + M2 dz from the left, but with the last
// two additions fused with their products. Both evaluations stay within
// four roundings per term of the exact sum (difference, product, two sums:
// a fused step only drops one), 2^-53 each in double and 2^-64 in extended
// precision, so they differ by less than 2^-50.99 max|M| (|dx| + |dy| +
// |dz|); the bound of ViewTransform, 2^-49 max|M| times that sum, covers
// this and the rounding of the check. Below and Above are the float
// roundings of the sums minus and plus the bound: where they agree bit for
// bit, every value in between, the extended one included, rounds to them.
BROMMEL_AVX2_FMA BROMMEL_INLINE void TurnQuarter(const TurnTerms& T, __m128 X, __m128 Y, __m128 Z,
                                                 __m128 (&Below)[3], __m128 (&Above)[3]) {
  const __m256d Dx = _mm256_sub_pd(_mm256_cvtps_pd(X), T.Camera[0]);
  const __m256d Dy = _mm256_sub_pd(_mm256_cvtps_pd(Y), T.Camera[1]);
  const __m256d Dz = _mm256_sub_pd(_mm256_cvtps_pd(Z), T.Camera[2]);
  const __m256d Bound = _mm256_mul_pd(
      T.BoundScale, _mm256_add_pd(_mm256_add_pd(Magnitude(Dx), Magnitude(Dy)), Magnitude(Dz)));
#pragma GCC unroll 3
  for (int i = 0; i < 3; ++i) {
    const __m256d Sum = _mm256_fmadd_pd(
        T.M[i][2], Dz, _mm256_fmadd_pd(T.M[i][1], Dy, _mm256_mul_pd(T.M[i][0], Dx)));
    Below[i] = _mm256_cvtpd_ps(_mm256_sub_pd(Sum, Bound));
    Above[i] = _mm256_cvtpd_ps(_mm256_add_pd(Sum, Bound));
  }
}

// The nine turned columns of eight triangles; clears the lanes of Certain
// where any of a lane's values is not certified (or is a NaN).
BROMMEL_AVX2_FMA BROMMEL_INLINE void TurnPositions(const TurnTerms& T, const __m256 (&P)[9],
                                                   __m256 (&Out)[9], std::uint32_t& Certain) {
  __m256 Same = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    const __m256 X = P[3 * k], Y = P[3 * k + 1], Z = P[3 * k + 2];
    __m128 BelowLow[3], AboveLow[3], BelowHigh[3], AboveHigh[3];
    TurnQuarter(T, _mm256_castps256_ps128(X), _mm256_castps256_ps128(Y), _mm256_castps256_ps128(Z),
                BelowLow, AboveLow);
    TurnQuarter(T, _mm256_extractf128_ps(X, 1), _mm256_extractf128_ps(Y, 1),
                _mm256_extractf128_ps(Z, 1), BelowHigh, AboveHigh);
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

}  // namespace

// All eight triangles of a batch are read before any is written, so a list
// may be transformed in place; a triangle with any uncertain value is left
// untouched and turned again by the portable per-corner kernel, as is a
// list's last partial batch.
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
      TransformModelPortable(View, Source.subspan(k, 1), Target.subspan(k, 1));
    }
  }
  TransformModelPortable(View, Source.subspan(i), Target.subspan(i));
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
      TransformSkyPortable(View, Source.subspan(k, 1), Target.subspan(k, 1));
    }
  }
  TransformSkyPortable(View, Source.subspan(i), Target.subspan(i));
}

}  // namespace brommel::kernels
