// The small pixel loops of scenes 4 and 5 with 128-bit SSE2 vectors, four
// pixels at a time, in builds that have SSE2: the same pixels as the scenes'
// plain loops.
#include <emmintrin.h>

#include <cstdint>
#include <span>

#include "scenes/scene_loops.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::sse2 {

// Every product and sum stays below 2^16 (255 * 256) for weights 0..256, so
// 16-bit lanes hold them exactly.
void CrossFade(std::span<const Pixel, Scene4FramePixels> From,
               std::span<const Pixel, Scene4FramePixels> To, std::uint32_t Weight) {
  constexpr int AreaLeft = ScreenWidth - Scene4FrameWidth;  // 216
  static_assert(Scene4FrameWidth % 4 == 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i toWeight = _mm_set1_epi16(static_cast<short>(Weight));
  const __m128i fromWeight = _mm_set1_epi16(static_cast<short>(256 - Weight));
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const auto blend = [&](__m128i A, __m128i B) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(B, toWeight), _mm_mullo_epi16(A, fromWeight)), 8);
  };
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < Scene4FrameWidth; x += 4) {
      const int source = y * Scene4FrameWidth + x;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&From[source]));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&To[source]));
      const __m128i low = blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i high = blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&FrameBuffer[y * ScreenWidth + AreaLeft + x]),
                       _mm_and_si128(_mm_packus_epi16(low, high), colour));
    }
  }
}

// Subtracting a cut-out pixel of 0 changes nothing, so every pixel can be cut.
void SubtractOverlay() {
  static_assert(ScreenPixels % 4 == 0);
  for (int i = 0; i < ScreenPixels; i += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&FrameBuffer[i]);
    const __m128i cut = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Scene3Sub[i]));
    _mm_storeu_si128(frame, _mm_subs_epu8(_mm_loadu_si128(frame), cut));
  }
}

void DrawListRow(std::span<const Pixel, Scene5ListWidth> List,
                 std::span<Pixel, Scene5ListWidth> Frame, Pixel Colour) {
  static_assert(Scene5ListWidth % 4 == 0);
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi32(static_cast<int>(Colour));
  for (int x = 0; x < Scene5ListWidth; x += 4) {
    const __m128i list = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&List[x]));
    auto* frame = reinterpret_cast<__m128i*>(&Frame[x]);
    const __m128i keep = _mm_cmpeq_epi32(list, zero);
    _mm_storeu_si128(frame, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(frame)),
                                         _mm_andnot_si128(keep, colour)));
  }
}

}  // namespace brommel::sse2
