// The AVX2 paths of the environment renderer: an edge's values four rows at a
// time and a span's pixels eight at a time, each certified as the portable
// code certifies them (env_renderer.cpp), and the deferred map reads of a
// mesh draw. Writes exactly what the portable paths write.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/certified_avx2.h"
#include "engine/env_fill.h"
#include "state/simd_targets.h"

namespace brommel::env {
namespace {

// RampAt for four steps; lanes in Valid whose rounding is in doubt take the
// 80-bit formula.
BROMMEL_AVX2 inline __m128 RampFour(const FloatRamp& Ramp, __m256d Steps, std::int32_t FirstStep,
                                    int Valid) {
  const __m256d estimate =
      _mm256_add_pd(_mm256_set1_pd(Ramp.Start), _mm256_mul_pd(Steps, _mm256_set1_pd(Ramp.Slope)));
  const __m256d margin = _mm256_set1_pd(Ramp.Margin);
  const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(estimate, margin));
  const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(estimate, margin));
  const __m128 sure = certified::SameFloats(low, high);
  if (const int unsure = ~_mm_movemask_ps(sure) & Valid) {
    alignas(16) float exact[RowGroup];
    _mm_store_ps(exact, low);
    RecomputeUnsure(Ramp, FirstStep, unsure, exact);
    return _mm_load_ps(exact);
  }
  return low;
}

// The nearest step count (MapColumnFast's test) for four angles; lanes in
// Valid that fail the test are marked in Unsure.
BROMMEL_AVX2 inline __m128i NearestStepsFour(__m128 Angles, double StepsPerRadian,
                                             std::int32_t MaxSteps, int Valid, int& Unsure) {
  const __m256d value = _mm256_mul_pd(_mm256_cvtps_pd(Angles), _mm256_set1_pd(StepsPerRadian));
  const __m128i nearest = _mm256_cvtpd_epi32(value);  // the rounding mode's nearest, as the scalar
  const __m256d offset =
      _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(value, _mm256_cvtepi32_pd(nearest)));
  const int clear = _mm256_movemask_pd(_mm256_cmp_pd(offset, _mm256_set1_pd(NearHalf), _CMP_LT_OQ));
  const __m128i inMap = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), nearest),
                                         _mm_cmpgt_epi32(_mm_set1_epi32(MaxSteps + 1), nearest));
  Unsure = ~(clear & _mm_movemask_ps(_mm_castsi128_ps(inMap))) & Valid;
  return nearest;
}

// Stores four map coordinates to Out: Nearest, except in the lanes set in
// Unsure, which take the exact coordinate ExactOf of their angle in Angles.
BROMMEL_AVX2 void StoreMapFour(__m128i Nearest, __m128 Angles, int Unsure,
                               std::int32_t (*ExactOf)(float), std::int32_t* Out) {
  alignas(16) std::int32_t map[RowGroup];
  _mm_store_si128(reinterpret_cast<__m128i*>(map), Nearest);
  if (Unsure) {
    alignas(16) float angles[RowGroup];
    _mm_store_ps(angles, Angles);
    for (; Unsure != 0; Unsure &= Unsure - 1) {
      const int k = std::countr_zero(static_cast<unsigned>(Unsure));
      map[k] = ExactOf(angles[k]);
    }
  }
  std::memcpy(Out, map, sizeof(map));
}

// Rows FirstRow..LastRow (on screen) of Edge into Rows.
}  // namespace

BROMMEL_AVX2 void WalkEdgeRowsAvx2(const EnvEdge& Edge, std::int32_t FirstRow, std::int32_t LastRow,
                                   EdgeRows& Rows) {
  const __m128i firstFour = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i rise = _mm_set1_epi32(Edge.Rise), edgeX = _mm_set1_epi32(Edge.X);
  // The truncated double quotient of two 32-bit integers is the integer
  // quotient (its error is below the distance to the next integer), and
  // min / -1 converts to min as the wrapping division gives.
  const __m256d rowCount = _mm256_set1_pd(Edge.Rows);
  for (std::int32_t row = FirstRow; row <= LastRow; row += RowGroup) {
    const int valid = (1 << std::min(RowGroup, LastRow - row + 1)) - 1;
    const std::int32_t firstStep = WrapSub(row, Edge.Y);
    const __m128i steps = _mm_add_epi32(_mm_set1_epi32(firstStep), firstFour);
    const __m256d stepsWide = _mm256_cvtepi32_pd(steps);
    const __m128i quotient = _mm256_cvttpd_epi32(
        _mm256_div_pd(_mm256_cvtepi32_pd(_mm_mullo_epi32(steps, rise)), rowCount));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&Rows.X[row]), _mm_add_epi32(quotient, edgeX));
    _mm_storeu_ps(&Rows.Depth[row], RampFour(Edge.Depth, stepsWide, firstStep, valid));

    // The nearest steps first: they also tell which lanes are unsure.
    int unsure;
    const __m128 h = RampFour(Edge.H, stepsWide, firstStep, valid);
    const __m128i columns =
        _mm_add_epi32(NearestStepsFour(h, ColumnStepsPerRadian, MapColumnSteps, valid, unsure),
                      _mm_set1_epi32(1));
    StoreMapFour(columns, h, unsure, MapColumn, &Rows.U[row]);
    const __m128 v = RampFour(Edge.V, stepsWide, firstStep, valid);
    const __m128i rows =
        _mm_sub_epi32(_mm_set1_epi32(MapRowBottom),
                      NearestStepsFour(v, RowStepsPerRadian, MapRowSteps, valid, unsure));
    StoreMapFour(rows, v, unsure, MapRow, &Rows.V[row]);
  }
}

namespace {

// The whole span eight pixels at a time, the same double operations as the
// SSE2 groups; masked loads, stores and gathers keep the lanes past the
// span's end from touching memory.
constexpr int WideGroup = 8;

// A window of eight lane masks: the first n lanes of &LeadingWide[8 - n].
alignas(32) const std::int32_t LeadingWide[2 * WideGroup] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                             0,  0,  0,  0,  0,  0,  0,  0};

// trunc(step * Slope + Nudge) for eight steps (see IntegerRamp).
BROMMEL_AVX2 inline __m256i WideMapSteps(__m256d Low, __m256d High, __m256d Slope, __m256d Nudge) {
  return _mm256_setr_m128i(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(Low, Slope), Nudge)),
                           _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(High, Slope), Nudge)));
}

// Eight doubles rounded to floats.
BROMMEL_AVX2 inline __m256 WideFloats(__m256d Low, __m256d High) {
  return _mm256_setr_m128(_mm256_cvtpd_ps(Low), _mm256_cvtpd_ps(High));
}

}  // namespace

BROMMEL_AVX2 void DrawSpanAvx2(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                               const IntegerRamp& U, const IntegerRamp& V) {
  const __m256d start = _mm256_set1_pd(Depth.Start), slope = _mm256_set1_pd(Depth.Slope);
  const __m256d margin = _mm256_set1_pd(Depth.Margin);
  const __m256d uSlope = _mm256_set1_pd(U.Slope), uNudge = _mm256_set1_pd(U.Nudge);
  const __m256d vSlope = _mm256_set1_pd(V.Slope), vNudge = _mm256_set1_pd(V.Nudge);
  const __m256i mapFrom = _mm256_set1_epi32(V.From * ReflectionWidth + U.From);
  const __m256d firstFour = _mm256_setr_pd(0, 1, 2, 3);
  const std::int32_t pixels = Width + 1;
  for (std::int32_t step = 0; step < pixels; step += WideGroup) {
    const int lanes = std::min(WideGroup, pixels - step);
    const __m256i inSpan =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&LeadingWide[WideGroup - lanes]));
    const __m256d steps0 = _mm256_add_pd(_mm256_set1_pd(step), firstFour);
    const __m256d steps4 = _mm256_add_pd(steps0, _mm256_set1_pd(4));
    const __m256d estimate0 = _mm256_add_pd(start, _mm256_mul_pd(steps0, slope));
    const __m256d estimate4 = _mm256_add_pd(start, _mm256_mul_pd(steps4, slope));
    const __m256 low =
        WideFloats(_mm256_sub_pd(estimate0, margin), _mm256_sub_pd(estimate4, margin));
    const __m256 high =
        WideFloats(_mm256_add_pd(estimate0, margin), _mm256_add_pd(estimate4, margin));
    const __m256i sure = _mm256_castps_si256(certified::SameFloats(low, high));
    __m256 z = low;
    if (const int unsure =
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(sure, inSpan)))) {
      alignas(32) float exact[WideGroup];
      _mm256_store_ps(exact, z);
      RecomputeUnsure(Depth, step, unsure, exact);
      z = _mm256_load_ps(exact);
    }
    float* const depthAt = &DepthBuffer[First + step];
    const __m256 stored = _mm256_maskload_ps(depthAt, inSpan);
    // Strictly nearer (false for NaN, as the plain test) and inside the span.
    const __m256i nearer =
        _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(stored, z, _CMP_GT_OQ)), inSpan);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(nearer)) == 0) continue;
    _mm256_maskstore_ps(depthAt, nearer, z);
    const __m256i index = _mm256_add_epi32(
        mapFrom, _mm256_add_epi32(
                     _mm256_slli_epi32(WideMapSteps(steps0, steps4, vSlope, vNudge), MapRowShift),
                     WideMapSteps(steps0, steps4, uSlope, uNudge)));
    if (Deferred) {
      _mm256_maskstore_epi32(&PendingMapIndex[First + step], nearer, index);
      continue;
    }
    const __m256i map = _mm256_mask_i32gather_epi32(
        _mm256_setzero_si256(), reinterpret_cast<const int*>(ReflectionMap.data()), index, nearer,
        sizeof(Pixel));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(&FrameBuffer[First + step]), nearer, map);
  }
}

// The pixels of the pending map reads, gathered from ReflectionMap into
// FrameBuffer over the rows and columns the spans touched, eight at a time;
// PendingMapIndex is left all NoPendingRead again.
BROMMEL_AVX2 void ResolvePendingMapReadsAvx2() {
  if (PendingTop > PendingBottom) return;
  const __m256i none = _mm256_set1_epi32(NoPendingRead);
  const std::int32_t left = PendingLeft & ~(WideGroup - 1);
  for (std::int32_t y = PendingTop; y <= PendingBottom; ++y) {
    for (std::int32_t x = left; x <= PendingRight; x += WideGroup) {
      const std::int32_t at = y * ScreenWidth + x;
      auto* const pendingAt = reinterpret_cast<__m256i*>(&PendingMapIndex[at]);
      const __m256i index = _mm256_load_si256(pendingAt);
      const __m256i drawn = _mm256_cmpgt_epi32(index, none);
      if (_mm256_testz_si256(drawn, drawn)) continue;
      _mm256_store_si256(pendingAt, none);
      const __m256i map = _mm256_mask_i32gather_epi32(
          _mm256_setzero_si256(), reinterpret_cast<const int*>(ReflectionMap.data()), index, drawn,
          sizeof(Pixel));
      auto* const frameAt = reinterpret_cast<__m256i*>(&FrameBuffer[at]);
      _mm256_storeu_si256(frameAt, _mm256_blendv_epi8(_mm256_loadu_si256(frameAt), map, drawn));
    }
  }
  PendingTop = ScreenHeight;
  PendingBottom = -1;
  PendingLeft = ScreenWidth;
  PendingRight = -1;
}

}  // namespace brommel::env
