// Screening of the lists, eight triangles at a time (the batched front end of
// DrawTriangles, AVX2; the same inline body is also compiled for the Avx512
// level, where 32 vector registers spill far less). Each lane is dropped
// (near limit, beside the screen or band, facing away), settled (corners
// projected, 1/z and texel coordinates taken, every value certified against
// a proven bound) or left whole to the per-triangle code in rasteriser.cpp.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_formulas.h"
#include "engine/triangle_lanes_avx2.h"
#include "state/engine_state.h"
#include "state/simd_targets.h"

namespace brommel::kernels {
namespace {

using namespace lanes;
using formulas::FocalFactorEstimate;
using formulas::NearLimit;

// The three view-space corners of eight triangles, one lane each.
struct Corners {
  __m256 X[3], Y[3], Z[3];
};

// The corners of eight triangles, and the lanes among the first Count whose
// three corners all lie strictly beyond the near limit (a NaN fails).
BROMMEL_AVX2 BROMMEL_INLINE Corners LoadCorners(TriangleBatch View, std::size_t Count,
                                                std::uint32_t& Near) {
  __m256 P[9];
  LoadPositions(View.data(), P);
  Corners C;
  __m256 Beyond = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 9
  for (int k = 0; k < 3; ++k) {
    C.X[k] = P[3 * k];
    C.Y[k] = P[3 * k + 1];
    C.Z[k] = P[3 * k + 2];
    Beyond = _mm256_and_ps(Beyond, _mm256_cmp_ps(C.Z[k], _mm256_set1_ps(NearLimit), _CMP_GT_OQ));
  }
  Near = Bits(Beyond) & ((1u << Count) - 1);
  return C;
}

// Lanes whose three corners (all beyond the near limit) lie beyond one and
// the same screen edge, so that the triangle draws nothing. The test is
// made in float arithmetic: with s = f Zoom rounded to a float (finite), p
// the float product s x and q the float product c z for c = 255.55 rounded
// to a float, each of the three roundings is within 2^-24 relative (no
// overflow: a product that overflows to infinity is at least the largest
// float, above every finite c z; an underflowing p is far below c z >= 1022).
// So p > q gives f Zoom x > 255.55 z (1 - 2^-21) > 255.54 z, and the
// projected column, the extended quotient plus 256 within 2^-60 of the
// exact one, rounds to 512 or more. Likewise for the left edge (-256.55:
// column -1 or less) and the rows (191.55: row 384 or more; -192.55: row
// -1 or less). NaNs compare false and keep the triangle.
BROMMEL_AVX2 BROMMEL_INLINE std::uint32_t OffScreen(const Corners& C) {
  const float Scale = static_cast<float>(FocalFactorEstimate * Zoom);
  if (!std::isfinite(Scale)) return 0;
  const __m256 S = _mm256_set1_ps(Scale);
  const __m256 All = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  __m256 Right = All, Left = All, Below = All, Above = All;
#pragma GCC unroll 9
  for (int k = 0; k < 3; ++k) {
    const __m256 Px = _mm256_mul_ps(S, C.X[k]), Py = _mm256_mul_ps(S, C.Y[k]);
    const __m256 Z = C.Z[k];
    Right = _mm256_and_ps(Right,
                          _mm256_cmp_ps(Px, _mm256_mul_ps(_mm256_set1_ps(255.55f), Z), _CMP_GT_OQ));
    Left = _mm256_and_ps(Left,
                         _mm256_cmp_ps(Px, _mm256_mul_ps(_mm256_set1_ps(-256.55f), Z), _CMP_LT_OQ));
    Below = _mm256_and_ps(Below,
                          _mm256_cmp_ps(Py, _mm256_mul_ps(_mm256_set1_ps(191.55f), Z), _CMP_GT_OQ));
    Above = _mm256_and_ps(
        Above, _mm256_cmp_ps(Py, _mm256_mul_ps(_mm256_set1_ps(-192.55f), Z), _CMP_LT_OQ));
  }
  return Bits(_mm256_or_ps(_mm256_or_ps(Right, Left), _mm256_or_ps(Below, Above)));
}

// A quick facing test in float arithmetic for lanes beyond the near limit;
// sets Facing and Away where it decides the sign of the stored determinant.
// The float value D of E = (z1 y2 - y1 z2) x3 + (x1 z2 - z1 x2) y3 + (y1 x2
// - x1 y2) z3 passes through five roundings per term, each within 2^-24
// relative, and the six corner products and three products by x3, y3, z3
// each also within 2^-150 absolute (underflow; a subnormal sum or
// difference is exact). So |D - E| < 2^-21.6 S + 2^-148.9 (|x3| + |y3| +
// |z3|) + 2^-148, S the sum of the six product magnitudes times |x3|, |y3|,
// |z3|; its float evaluation S' is at least S (1 - 2^-21) less the same
// underflow terms, and the extended value lies far closer to E. With z3 >
// 4, the bound 2^-20 S' + 2^-100 (|x3| + |y3| + |z3|) (rounded within 2^-22
// relative) is more than twice |D - E|: D above it puts E and the extended
// value above 2^-99, whose float is positive; D below its negative makes
// them negative. An overflow makes S' infinite (every partial value is at
// most S' in magnitude) and a NaN fails both comparisons: such lanes stay
// undecided.
BROMMEL_AVX2 BROMMEL_INLINE void QuickFacing(const Corners& C, std::uint32_t& Facing,
                                             std::uint32_t& Away) {
  const __m256 X1 = C.X[0], Y1 = C.Y[0], Z1 = C.Z[0], X2 = C.X[1], Y2 = C.Y[1], Z2 = C.Z[1];
  const __m256 X3 = C.X[2], Y3 = C.Y[2], Z3 = C.Z[2];
  const __m256 A1 = _mm256_mul_ps(Z1, Y2), A2 = _mm256_mul_ps(Y1, Z2);
  const __m256 B1 = _mm256_mul_ps(X1, Z2), B2 = _mm256_mul_ps(Z1, X2);
  const __m256 C1 = _mm256_mul_ps(Y1, X2), C2 = _mm256_mul_ps(X1, Y2);
  const __m256 D = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(A1, A2), X3),
                                               _mm256_mul_ps(_mm256_sub_ps(B1, B2), Y3)),
                                 _mm256_mul_ps(_mm256_sub_ps(C1, C2), Z3));
  const __m256 Ax = Magnitude(X3), Ay = Magnitude(Y3), Az = Magnitude(Z3);
  const __m256 Size =
      _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(Magnitude(A1), Magnitude(A2)), Ax),
                                  _mm256_mul_ps(_mm256_add_ps(Magnitude(B1), Magnitude(B2)), Ay)),
                    _mm256_mul_ps(_mm256_add_ps(Magnitude(C1), Magnitude(C2)), Az));
  const __m256 Bound = _mm256_add_ps(
      _mm256_mul_ps(Size, _mm256_set1_ps(0x1p-20f)),
      _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(Ax, Ay), Az), _mm256_set1_ps(0x1p-100f)));
  Facing = Bits(_mm256_cmp_ps(D, Bound, _CMP_GT_OQ));
  Away = Bits(_mm256_cmp_ps(D, _mm256_sub_ps(_mm256_setzero_ps(), Bound), _CMP_LT_OQ));
}

// The facing determinant in double precision, as the per-triangle test
// evaluates it (the same operations in the same order): it lies within
// 2^-50.99 of the sum of its terms' magnitudes from the extended value, and
// the float-rounded extended value is positive exactly when that exceeds
// 2^-150. Sets Facing where the sign is certain and positive, Unsure where
// the bound leaves it open (or a value is NaN).
BROMMEL_AVX2 BROMMEL_INLINE void FacingHalf(const __m256d (&P)[9], std::uint32_t& Facing,
                                            std::uint32_t& Unsure, int Shift) {
  const __m256d X1 = P[0], Y1 = P[1], Z1 = P[2], X2 = P[3], Y2 = P[4], Z2 = P[5];
  const __m256d X3 = P[6], Y3 = P[7], Z3 = P[8];
  const __m256d A1 = _mm256_mul_pd(Z1, Y2), A2 = _mm256_mul_pd(Y1, Z2);
  const __m256d B1 = _mm256_mul_pd(X1, Z2), B2 = _mm256_mul_pd(Z1, X2);
  const __m256d C1 = _mm256_mul_pd(Y1, X2), C2 = _mm256_mul_pd(X1, Y2);
  const __m256d D = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(A1, A2), X3),
                                                _mm256_mul_pd(_mm256_sub_pd(B1, B2), Y3)),
                                  _mm256_mul_pd(_mm256_sub_pd(C1, C2), Z3));
  const __m256d Size = _mm256_add_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_add_pd(Magnitude(A1), Magnitude(A2)), Magnitude(X3)),
                    _mm256_mul_pd(_mm256_add_pd(Magnitude(B1), Magnitude(B2)), Magnitude(Y3))),
      _mm256_mul_pd(_mm256_add_pd(Magnitude(C1), Magnitude(C2)), Magnitude(Z3)));
  const __m256d Bound = _mm256_mul_pd(Size, _mm256_set1_pd(certified::DoubleBound));
  const __m256d Yes = _mm256_cmp_pd(_mm256_sub_pd(D, Bound), _mm256_set1_pd(0x1p-149), _CMP_GT_OQ);
  const __m256d No = _mm256_cmp_pd(_mm256_add_pd(D, Bound), _mm256_set1_pd(0x1p-151), _CMP_LE_OQ);
  const auto YesBits = static_cast<std::uint32_t>(_mm256_movemask_pd(Yes));
  const auto NoBits = static_cast<std::uint32_t>(_mm256_movemask_pd(No));
  Facing |= YesBits << Shift;
  Unsure |= (~(YesBits | NoBits) & 0xFu) << Shift;
}

BROMMEL_AVX2 BROMMEL_INLINE void FacingLanes(const Corners& C, std::uint32_t& Facing,
                                             std::uint32_t& Unsure) {
  Wide Columns[9];
#pragma GCC unroll 9
  for (int k = 0; k < 3; ++k) {
    Columns[3 * k] = Widen(C.X[k]);
    Columns[3 * k + 1] = Widen(C.Y[k]);
    Columns[3 * k + 2] = Widen(C.Z[k]);
  }
  __m256d Low[9], High[9];
#pragma GCC unroll 9
  for (int j = 0; j < 9; ++j) {
    Low[j] = Columns[j].Low;
    High[j] = Columns[j].High;
  }
  Facing = Unsure = 0;
  FacingHalf(Low, Facing, Unsure, 0);
  FacingHalf(High, Facing, Unsure, 4);
}

// Lanes whose 32-bit values V lie outside [-Limit, Limit) have the sign bit
// of V + Limit set (the sum wraps for V >= Limit); a conversion that
// overflows or meets a NaN gives -2^31, outside every limit here.
BROMMEL_AVX2 inline __m256i Outside(__m256i Values, std::int32_t Limit) {
  return _mm256_add_epi32(Values, _mm256_set1_epi32(Limit));
}

// The screen position of eight corners beyond the near limit (z > 4),
// R(((f x) Zoom) / z + Centre), from float arithmetic: s = ((f Zoom) x) W +
// Centre with W = 1/z and f Zoom rounded to floats. Take W normal (z below
// 2^100) and f Zoom a normal float: its rounding is within 2^-23.99 of the
// exact f Zoom, the three float roundings of the quotient q each within
// 2^-24 relative (an underflowing product adds at most 2^-150), so q lies
// within 2^-21.99 |q| of the exact quotient, and s within 2^-24 |s| of its
// sum. The extended value lies within 2^-61 of the exact one relative to
// |q| and |s|, so the two differ by less than 2^-21.6 |s| + 2^-13.98 (|q|
// <= |s| + 256). The distance of s from its rounding is exact (Sterbenz),
// so where it is below 0.5 - 2^-13 - 2^-21 |s| (computed with less than
// 2^-25 rounding) the extended value lies closer than 0.5 to the same
// integer and rounds to it; that limit is negative for |s| >= 2^20, so
// certain values lie within [-2^20, 2^20]. Clears the lanes of Certain
// where it may not.
BROMMEL_AVX2_FMA inline __m256i ProjectLanes(__m256 Coordinate, __m256 Inverse, __m256 Scale,
                                             float Centre, __m256& Certain) {
  const __m256 Sum = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(Scale, Coordinate), Inverse),
                                   _mm256_set1_ps(Centre));
  const __m256i Rounded = _mm256_cvtps_epi32(Sum);
  const __m256 Off = Magnitude(_mm256_sub_ps(Sum, _mm256_cvtepi32_ps(Rounded)));
  const __m256 Limit =
      _mm256_fnmadd_ps(Magnitude(Sum), _mm256_set1_ps(0x1p-21f), _mm256_set1_ps(0.5f - 0x1p-13f));
  Certain = _mm256_and_ps(Certain, _mm256_cmp_ps(Off, Limit, _CMP_LT_OQ));
  return Rounded;
}

// R(1279 U) of eight texture coordinates: the product is exact in double
// precision (24 + 11 bits), so its conversion (halves to even, as R) is the
// extended rounding, an exact half-integer included, wherever it does not
// overflow (the caller bounds the results).
BROMMEL_AVX2 inline __m256i Texels(__m256 U) {
  const Wide Wu = Widen(U);
  const __m256d Scale = _mm256_set1_pd(1279.0);
  return Join(_mm256_cvtpd_epi32(_mm256_mul_pd(Wu.Low, Scale)),
              _mm256_cvtpd_epi32(_mm256_mul_pd(Wu.High, Scale)));
}

// Lanes that surely draw nothing within Band: every drawn column lies
// between the corners' columns, and every drawn row between the lowest and
// highest corner rows widened by one (a flat top or bottom is widened by a
// row that draws nothing); three corners on one row draw nothing.
BROMMEL_AVX2 BROMMEL_INLINE std::uint32_t MissLanes(const __m256i (&X)[3], const __m256i (&Y)[3],
                                                    RowBand Band) {
  const __m256i MinX = _mm256_min_epi32(_mm256_min_epi32(X[0], X[1]), X[2]);
  const __m256i MaxX = _mm256_max_epi32(_mm256_max_epi32(X[0], X[1]), X[2]);
  const __m256i MinY = _mm256_min_epi32(_mm256_min_epi32(Y[0], Y[1]), Y[2]);
  const __m256i MaxY = _mm256_max_epi32(_mm256_max_epi32(Y[0], Y[1]), Y[2]);
  // Certified positions lie below 2^30: the sums below do not overflow.
  const __m256i One = _mm256_set1_epi32(1);
  const __m256i Miss = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), MaxX),
                      _mm256_cmpgt_epi32(MinX, _mm256_set1_epi32(ScreenWidth - 1))),
      _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(Band.Top)),
                                             _mm256_add_epi32(MaxY, One)),
                          _mm256_cmpgt_epi32(_mm256_sub_epi32(MinY, One),
                                             _mm256_set1_epi32(static_cast<int>(Band.Bottom)))),
          _mm256_cmpeq_epi32(MinY, MaxY)));
  return Bits(_mm256_castsi256_ps(Miss));
}

// The settled values of eight triangles' corners: screen column and row,
// texel coordinates, and (model) 1/z and the texel coordinates times 1/z.
struct Settled {
  __m256i X[3], Y[3], U[3], V[3];
  __m256 W[3], A[3], B[3];
};

// Projects the corners and takes the texel coordinates of every lane;
// returns the lanes where every value is certain. With Depths, also 1/z
// and the texel coordinates times 1/z (the model's corners), for which the
// texel coordinates must lie within [-2^24, 2^24).
template <bool Depths>
BROMMEL_AVX2_FMA BROMMEL_INLINE std::uint32_t SettleCorners(const Corners& C, const Columns& World,
                                                            Settled& S) {
  const float Scale = static_cast<float>(FocalFactorEstimate * Zoom);
  // Nothing is certain unless f Zoom is a normal float.
  const bool Normal = std::fabs(Scale) >= 0x1p-126f && std::fabs(Scale) <= 0x1p127f;
  constexpr std::int32_t TexelLimit = Depths ? 1 << 24 : 1 << 30;
  __m256 Certain = _mm256_castsi256_ps(_mm256_set1_epi32(Normal ? -1 : 0));
  __m256i Beyond = _mm256_setzero_si256();
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    // A quotient of floats rounded to a float once: the float nearest to
    // 1/z, as is the extended quotient rounded to a float (64 >= 2 * 24 + 2
    // bits).
    const __m256 W = _mm256_div_ps(_mm256_set1_ps(1.0f), C.Z[k]);
    Certain = _mm256_and_ps(Certain, _mm256_cmp_ps(W, _mm256_set1_ps(0x1p-100f), _CMP_GT_OQ));
    S.X[k] = ProjectLanes(C.X[k], W, _mm256_set1_ps(Scale), ScreenWidth / 2, Certain);
    S.Y[k] = ProjectLanes(C.Y[k], W, _mm256_set1_ps(Scale), ScreenHeight / 2, Certain);
    S.U[k] = Texels(World.Of[k * CornerFloats + 3]);
    S.V[k] = Texels(World.Of[k * CornerFloats + 4]);
    Beyond = _mm256_or_si256(
        Beyond, _mm256_or_si256(Outside(S.U[k], TexelLimit), Outside(S.V[k], TexelLimit)));
    if (!Depths) continue;
    S.W[k] = W;
    // U is an exact float below 2^24, and the float product rounds the exact
    // U W once, as the extended product rounded to a float does.
    S.A[k] = _mm256_mul_ps(_mm256_cvtepi32_ps(S.U[k]), W);
    S.B[k] = _mm256_mul_ps(_mm256_cvtepi32_ps(S.V[k]), W);
  }
  return Bits(Certain) & ~Bits(_mm256_castsi256_ps(Beyond));
}

// Exchanges lanes of entries i and j where Swap is set.
BROMMEL_AVX2 BROMMEL_INLINE void Exchange(__m256i (&V)[3], int i, int j, __m256i Swap) {
  const __m256i First = V[i], Second = V[j];
  V[i] = _mm256_blendv_epi8(First, Second, Swap);
  V[j] = _mm256_blendv_epi8(Second, First, Swap);
}
BROMMEL_AVX2 BROMMEL_INLINE void Exchange(__m256 (&V)[3], int i, int j, __m256i Swap) {
  const __m256 First = V[i], Second = V[j];
  V[i] = _mm256_blendv_ps(First, Second, _mm256_castsi256_ps(Swap));
  V[j] = _mm256_blendv_ps(Second, First, _mm256_castsi256_ps(Swap));
}

// Writes corner k of the eight lanes into Out.Model as ModelVertex values
// (the row of an 8x8 transpose of X, its sign, Y, its sign, W, A, B).
BROMMEL_AVX2 BROMMEL_INLINE void StoreModelCorner(const Settled& S, int k, ScreenedBatch& Out) {
  static_assert(sizeof(ModelVertex) == 8 * sizeof(float) && offsetof(ModelVertex, Y) == 8 &&
                offsetof(ModelVertex, W) == 16 && offsetof(ModelVertex, A) == 20 &&
                offsetof(ModelVertex, B) == 24);
  __m256 R[8] = {_mm256_castsi256_ps(S.X[k]),
                 _mm256_castsi256_ps(_mm256_srai_epi32(S.X[k], 31)),
                 _mm256_castsi256_ps(S.Y[k]),
                 _mm256_castsi256_ps(_mm256_srai_epi32(S.Y[k], 31)),
                 S.W[k],
                 S.A[k],
                 S.B[k],
                 S.B[k]};
  Columns::Transpose(R);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) _mm256_storeu_ps(reinterpret_cast<float*>(&Out.Model[i][k]), R[i]);
}

// The model corners of every lane sorted by row as the filler sorts them:
// compare-and-exchange of corners 0 and 1, then 0 and 2, then 1 and 2,
// each exchanging a corner's values together when the first row is
// greater; then a flat top is raised and a flat bottom lowered by a row.
// Writes them into Out.Model and returns the lanes that then draw nothing
// (all corners on one row, or wholly beside the screen or Band, tested
// exactly as the filler's caller tests the sorted corners).
BROMMEL_AVX2 BROMMEL_INLINE std::uint32_t SortModelCorners(Settled& S, RowBand Band,
                                                           ScreenedBatch& Out) {
  const int Steps[3][2] = {{0, 1}, {0, 2}, {1, 2}};
#pragma GCC unroll 3
  for (const auto& [i, j] : Steps) {
    const __m256i Swap = _mm256_cmpgt_epi32(S.Y[i], S.Y[j]);
    Exchange(S.X, i, j, Swap);
    Exchange(S.Y, i, j, Swap);
    Exchange(S.W, i, j, Swap);
    Exchange(S.A, i, j, Swap);
    Exchange(S.B, i, j, Swap);
  }
  const std::uint32_t OneRow = Bits(_mm256_castsi256_ps(_mm256_cmpeq_epi32(S.Y[0], S.Y[2])));
  // Certified rows lie within [-2^30, 2^30): no overflow.
  S.Y[0] = _mm256_add_epi32(S.Y[0], _mm256_cmpeq_epi32(S.Y[0], S.Y[1]));  // -1 where flat
  S.Y[2] = _mm256_sub_epi32(S.Y[2], _mm256_cmpeq_epi32(S.Y[1], S.Y[2]));  // +1 where flat
  const __m256i MinX = _mm256_min_epi32(_mm256_min_epi32(S.X[0], S.X[1]), S.X[2]);
  const __m256i MaxX = _mm256_max_epi32(_mm256_max_epi32(S.X[0], S.X[1]), S.X[2]);
  const __m256i Beside = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), MaxX),
                      _mm256_cmpgt_epi32(MinX, _mm256_set1_epi32(ScreenWidth - 1))),
      _mm256_or_si256(
          _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(Band.Top)), S.Y[2]),
          _mm256_cmpgt_epi32(S.Y[0], _mm256_set1_epi32(static_cast<int>(Band.Bottom)))));
  const std::uint32_t Misses = OneRow | Bits(_mm256_castsi256_ps(Beside));
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) StoreModelCorner(S, k, Out);
  return Misses;
}

}  // namespace

namespace {

BROMMEL_AVX2_FMA BROMMEL_INLINE void ScreenModelLanes(TriangleBatch View, TriangleBatch World,
                                                      std::size_t Count, RowBand Band,
                                                      ScreenedBatch& Out) {
  std::uint32_t Near;
  const Corners C = LoadCorners(View, Count, Near);
  Out.Settled = Out.Exact = 0;
  std::uint32_t Candidates = Near;
  if (Candidates != 0) Candidates &= ~OffScreen(C);
  if (Candidates == 0) return;
  std::uint32_t Facing, Away;
  QuickFacing(C, Facing, Away);
  if ((Candidates & ~(Facing | Away)) != 0) {
    std::uint32_t Unsure;
    FacingLanes(C, Facing, Unsure);
    Out.Exact = Candidates & Unsure;
  }
  Candidates &= Facing;
  if (Candidates == 0) return;
  Settled S;
  const std::uint32_t Certain = SettleCorners<true>(C, Columns(World), S);
  Out.Exact |= Candidates & ~Certain;
  Out.Settled = Candidates & Certain & ~SortModelCorners(S, Band, Out);
}

}  // namespace

BROMMEL_AVX2_FMA void ScreenModelAvx2(TriangleBatch View, TriangleBatch World, std::size_t Count,
                                      RowBand Band, ScreenedBatch& Out) {
  ScreenModelLanes(View, World, Count, Band, Out);
}

BROMMEL_AVX512 void ScreenModelAvx512(TriangleBatch View, TriangleBatch World, std::size_t Count,
                                      RowBand Band, ScreenedBatch& Out) {
  ScreenModelLanes(View, World, Count, Band, Out);
}

namespace {

BROMMEL_AVX2_FMA BROMMEL_INLINE void ScreenSkyLanes(TriangleBatch View, TriangleBatch World,
                                                    std::size_t Count, RowBand Band,
                                                    ScreenedBatch& Out) {
  std::uint32_t Near;
  const Corners C = LoadCorners(View, Count, Near);
  Out.Settled = Out.Exact = 0;
  std::uint32_t Candidates = Near;
  if (Candidates != 0) Candidates &= ~OffScreen(C);
  if (Candidates == 0) return;
  Settled S;
  const std::uint32_t Certain = SettleCorners<false>(C, Columns(World), S);
  Out.Exact = Candidates & ~Certain;
  Out.Settled = Candidates & Certain & ~MissLanes(S.X, S.Y, Band);
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out.X[k]), S.X[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out.Y[k]), S.Y[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out.U[k]), S.U[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out.V[k]), S.V[k]);
  }
}

}  // namespace

BROMMEL_AVX2_FMA void ScreenSkyAvx2(TriangleBatch View, TriangleBatch World, std::size_t Count,
                                    RowBand Band, ScreenedBatch& Out) {
  ScreenSkyLanes(View, World, Count, Band, Out);
}

BROMMEL_AVX512 void ScreenSkyAvx512(TriangleBatch View, TriangleBatch World, std::size_t Count,
                                    RowBand Band, ScreenedBatch& Out) {
  ScreenSkyLanes(View, World, Count, Band, Out);
}

// All eight triangles of a batch are read before any is written, so a list
// may be transformed in place; a triangle with any uncertain value is left

}  // namespace brommel::kernels
