// What the vector filters of filters_sse2.cpp and filters_avx2.cpp share:
// 128-bit pixel helpers, the weighted lane step and the one-pixel warp steps.
// Included only by files built with SSE2. Every helper gives exactly the bits
// of the plain loops.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "effects/warp_plan.h"
#include "state/frame.h"

namespace brommel {

namespace simd {

// The pixel vector that holds pixels I..I+3 of FrameBuffer.
inline __m128i LoadFour(int I) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(FrameBuffer.data() + I));
}
inline void StoreFour(int I, __m128i Pixels) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(FrameBuffer.data() + I), Pixels);
}

// Per-lane weights of a smear or blend step on pixels widened to 16-bit
// lanes (B, G, R, top): the colour lanes take the Own and Other weights, the
// top lane keeps its own value through the weights 256 and 0.
struct StepWeights {
  __m128i own;
  __m128i other;
};

inline StepWeights MakeStepWeights(std::uint32_t Own, std::uint32_t Other) {
  const auto own = static_cast<short>(Own), other = static_cast<short>(Other);
  return {_mm_set_epi16(256, own, own, own, 256, own, own, own),
          _mm_set_epi16(0, other, other, other, 0, other, other, other)};
}

// (own*Own + other*Other) >> 8 per 16-bit lane. With weights adding up to
// at most 256 and lanes of at most 255 the sum fits 16 bits exactly.
inline __m128i WeighLanes(__m128i Own, __m128i Other, StepWeights W) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Own, W.own), _mm_mullo_epi16(Other, W.other)),
                        8);
}

// Pixel T blended towards pixel S, both in the frame. Weights as made by
// MakeStepWeights(256 - Amount, Amount).
inline void BlendPixel(std::uint32_t T, std::uint32_t S, StepWeights W) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i own = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(FrameBuffer[T])), zero);
  const __m128i other =
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(FrameBuffer[S])), zero);
  FrameBuffer[T] =
      static_cast<Pixel>(_mm_cvtsi128_si32(_mm_packus_epi16(WeighLanes(own, other, W), zero)));
}

// Lone pairs Begin..End-1 of a warp plan, one pixel at a time.
inline void WarpPairsOneByOne(const WarpPlan& Plan, int Begin, int End, StepWeights W) {
  for (int k = Begin; k < End; ++k) {
    BlendPixel(static_cast<std::uint32_t>(Plan.PairTargets[k]),
               static_cast<std::uint32_t>(Plan.PairSources[k]), W);
  }
}

}  // namespace simd

}  // namespace brommel
