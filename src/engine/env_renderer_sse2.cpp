// The 128-bit SSE2 path of the environment renderer: a span's pixels four
// at a time, each depth certified as the portable code certifies it
// (env_renderer.cpp). Built where SSE2 is; picked below the AVX2 level.
// Writes exactly what the plain path writes.
#include <emmintrin.h>

#include <cstdint>

#include "engine/certified_sse2.h"
#include "engine/env_fill.h"
#include "engine/nearest_sse2.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::env {
namespace {

constexpr int SpanGroup = 4;  // pixels per SSE2 step of the span loop

// The lane masks for "the first n lanes", n = 0..4.
struct LeadingLaneTable {
  alignas(16) std::int32_t Words[SpanGroup + 1][SpanGroup];
};
const LeadingLaneTable LeadingLanes = [] {
  LeadingLaneTable table{};
  for (int n = 0; n <= SpanGroup; ++n) {
    for (int k = 0; k < n; ++k) table.Words[n][k] = -1;
  }
  return table;
}();

// One span drawn four pixels at a time with SSE2: depths from the ramp (lanes
// whose rounding is in doubt recomputed one by one), the strict depth test,
// and the map reads, with no branch on single pixels. Lanes that fail the
// test are written back as they were.
class SpanGroups {
 public:
  SpanGroups(std::int32_t First, const FloatRamp& Depth, const IntegerRamp& U, const IntegerRamp& V)
      : first_(First),
        depth_(Depth),
        start_(_mm_set1_pd(Depth.Start)),
        slope_(_mm_set1_pd(Depth.Slope)),
        margin_(_mm_set1_pd(Depth.Margin)),
        uSlope_(_mm_set1_pd(U.Slope)),
        uNudge_(_mm_set1_pd(U.Nudge)),
        vSlope_(_mm_set1_pd(V.Slope)),
        vNudge_(_mm_set1_pd(V.Nudge)),
        mapFrom_(_mm_set1_epi32(V.From * ReflectionWidth + U.From)) {}

  // Steps Step..Step+3, of which the first Lanes belong to the span. A pixel
  // done twice stays the same: the second time its depth no longer passes.
  void Draw(std::int32_t Step, int Lanes) const {
    const __m128d steps01 = _mm_add_pd(_mm_set1_pd(Step), _mm_setr_pd(0, 1));
    const __m128d steps23 = _mm_add_pd(_mm_set1_pd(Step), _mm_setr_pd(2, 3));
    const __m128d estimate01 = _mm_add_pd(start_, _mm_mul_pd(steps01, slope_));
    const __m128d estimate23 = _mm_add_pd(start_, _mm_mul_pd(steps23, slope_));
    const __m128 low =
        certified::ToFloats(_mm_sub_pd(estimate01, margin_), _mm_sub_pd(estimate23, margin_));
    const __m128 high =
        certified::ToFloats(_mm_add_pd(estimate01, margin_), _mm_add_pd(estimate23, margin_));
    const __m128i inSpan =
        _mm_load_si128(reinterpret_cast<const __m128i*>(LeadingLanes.Words[Lanes]));
    const __m128i sure =
        _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high)),
                      _mm_castps_si128(_mm_cmpord_ps(low, low)));
    __m128 z = low;
    if (const int unsure = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(sure, inSpan)))) {
      alignas(16) float lanes[SpanGroup];
      _mm_store_ps(lanes, z);
      RecomputeUnsure(depth_, Step, unsure, lanes);
      z = _mm_load_ps(lanes);
    }
    float* const depthAt = &DepthBuffer[first_ + Step];
    const __m128 stored = _mm_loadu_ps(depthAt);
    // Strictly nearer (false for NaN, as the plain test) and inside the span.
    const __m128 nearer = _mm_and_ps(_mm_cmpgt_ps(stored, z), _mm_castsi128_ps(inSpan));
    if (_mm_movemask_ps(nearer) == 0) return;
    _mm_storeu_ps(depthAt, _mm_or_ps(_mm_and_ps(nearer, z), _mm_andnot_ps(nearer, stored)));
    // Map index (v * 1024 + u) of every lane, between the span's ends; lanes
    // beyond a short span's end read the map's first pixel instead.
    const __m128i mapSteps =
        _mm_add_epi32(_mm_slli_epi32(MapSteps(steps01, steps23, vSlope_, vNudge_), MapRowShift),
                      MapSteps(steps01, steps23, uSlope_, uNudge_));
    const __m128i index = _mm_and_si128(inSpan, _mm_add_epi32(mapFrom_, mapSteps));
    alignas(16) std::int32_t at[SpanGroup];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    const __m128i map = _mm_setr_epi32(
        static_cast<int>(ReflectionMap[at[0]]), static_cast<int>(ReflectionMap[at[1]]),
        static_cast<int>(ReflectionMap[at[2]]), static_cast<int>(ReflectionMap[at[3]]));
    auto* const frameAt = reinterpret_cast<__m128i*>(&FrameBuffer[first_ + Step]);
    const __m128i drawn = _mm_castps_si128(nearer);
    _mm_storeu_si128(frameAt, _mm_or_si128(_mm_and_si128(drawn, map),
                                           _mm_andnot_si128(drawn, _mm_loadu_si128(frameAt))));
  }

 private:
  // trunc(step * Slope + Nudge) for the four steps (see IntegerRamp; within
  // +-1024).
  static __m128i MapSteps(__m128d Steps01, __m128d Steps23, __m128d Slope, __m128d Nudge) {
    return _mm_unpacklo_epi64(
        certified::TruncatedIntegers(_mm_add_pd(_mm_mul_pd(Steps01, Slope), Nudge)),
        certified::TruncatedIntegers(_mm_add_pd(_mm_mul_pd(Steps23, Slope), Nudge)));
  }

  std::int32_t first_;
  const FloatRamp& depth_;
  __m128d start_, slope_, margin_, uSlope_, uNudge_, vSlope_, vNudge_;
  __m128i mapFrom_;
};

}  // namespace

void DrawSpanSse2(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                  const IntegerRamp& U, const IntegerRamp& V) {
  const std::int32_t pixels = Width + 1;
  const SpanGroups groups(First, Depth, U, V);
  if (pixels >= SpanGroup) {
    std::int32_t step = 0;
    for (; step + SpanGroup <= pixels; step += SpanGroup) groups.Draw(step, SpanGroup);
    // The rest as one more group ending at the last pixel, overlapping the
    // group before it.
    if (step < pixels) groups.Draw(pixels - SpanGroup, SpanGroup);
  } else if (First + SpanGroup <= ScreenPixels) {
    // A span of two or three pixels as one group with its other lanes left
    // as they were (they lie inside the buffers).
    groups.Draw(0, pixels);
  } else {
    DrawSpanOneByOne(First, Width, Depth, U, V);
  }
}

}  // namespace brommel::env
