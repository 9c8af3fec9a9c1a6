// The shared steps of the camera-flight scenes. The overlays run whole
// vectors of pixels: a zero picture pixel leaves the frame pixel unchanged
// under either saturating operation, so it needs no test. The picture
// windows are fixed by the callers and checked once per call.
#include "scenes/flight.h"

#include <immintrin.h>

#include <stdexcept>

#include "effects/filters.h"
#include "effects/pixel_ops.h"
#include "engine/camera.h"
#include "engine/hermite.h"
#include "engine/rasteriser.h"
#include "state/engine_state.h"
#include "state/simd_level.h"

namespace brommel {

namespace {

// Nearer model pixels have larger 1/z; every pixel of a model lies above -1.
constexpr float FarthestInvDepth = -1.0f;
constexpr float FlightZoom = 1.0f;

void CheckWindow(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                 int Top) {
  const bool fits = Width > 0 && Height > 0 && Pitch >= Width && Left >= 0 && Top >= 0 &&
                    Left + Width <= ScreenWidth && Top + Height <= ScreenHeight &&
                    static_cast<std::size_t>(Height - 1) * Pitch + Width <= Picture.size();
  if (!fits) throw std::out_of_range("picture overlay outside its buffers");
}

template <typename Combine>
void CombinePictureReference(std::span<const Pixel> Picture, int Width, int Height, int Pitch,
                             int Left, int Top, Combine combine) {
  CheckWindow(Picture, Width, Height, Pitch, Left, Top);
  for (int y = 0; y < Height; ++y) {
    const Pixel* source = Picture.data() + static_cast<std::size_t>(y) * Pitch;
    Pixel* target = FrameBuffer.data() + (Top + y) * ScreenWidth + Left;
    for (int x = 0; x < Width; ++x) {
      const Pixel p = source[x];
      if (p != 0) target[x] = combine(target[x], p);
    }
  }
}

enum class Overlay { Add, Subtract };

template <Overlay Op>
Pixel CombinePixel(Pixel Frame, Pixel Picture) {
  return Op == Overlay::Add ? AddSaturated(Frame, Picture) : SubSaturated(Frame, Picture);
}

template <Overlay Op>
__m128i CombineFour(__m128i Frame, __m128i Picture) {
  return Op == Overlay::Add ? _mm_adds_epu8(Frame, Picture) : _mm_subs_epu8(Frame, Picture);
}

template <Overlay Op>
__attribute__((target("avx2"))) __m256i CombineEight(__m256i Frame, __m256i Picture) {
  return Op == Overlay::Add ? _mm256_adds_epu8(Frame, Picture) : _mm256_subs_epu8(Frame, Picture);
}

// One picture row onto one frame row of the same length, four pixels at a
// time, the last few one by one.
template <Overlay Op>
void CombineRowSse2(std::span<Pixel> Target, std::span<const Pixel> Source) {
  std::size_t x = 0;
  for (; x + 4 <= Target.size(); x += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&Target[x]);
    const __m128i picture = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Source[x]));
    _mm_storeu_si128(frame, CombineFour<Op>(_mm_loadu_si128(frame), picture));
  }
  for (; x < Target.size(); ++x) Target[x] = CombinePixel<Op>(Target[x], Source[x]);
}

// The same eight pixels at a time; the rest of the row as above.
template <Overlay Op>
__attribute__((target("avx2"))) void CombineRowAvx2(std::span<Pixel> Target,
                                                    std::span<const Pixel> Source) {
  std::size_t x = 0;
  for (; x + 8 <= Target.size(); x += 8) {
    auto* frame = reinterpret_cast<__m256i*>(&Target[x]);
    const __m256i picture = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Source[x]));
    _mm256_storeu_si256(frame, CombineEight<Op>(_mm256_loadu_si256(frame), picture));
  }
  CombineRowSse2<Op>(Target.subspan(x), Source.subspan(x));
}

bool UseAvx2() {
  return SimdAtLeast(SimdLevel::Avx2);
}

template <Overlay Op>
void CombinePicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                    int Top) {
  CheckWindow(Picture, Width, Height, Pitch, Left, Top);
  const bool wide = UseAvx2();
  for (int y = 0; y < Height; ++y) {
    const auto source = Picture.subspan(static_cast<std::size_t>(y) * Pitch, Width);
    const auto target =
        std::span<Pixel>(FrameBuffer).subspan((Top + y) * ScreenWidth + Left, Width);
    if (wide) {
      CombineRowAvx2<Op>(target, source);
    } else {
      CombineRowSse2<Op>(target, source);
    }
  }
}

}  // namespace

std::int32_t WrapFlightTime(std::int32_t T) {
  const std::int32_t wrapped = T % PathDuration;
  return wrapped < 0 ? wrapped + PathDuration : wrapped;
}

void DrawFlight(const TriangleList& Model, const ModelTexture& Texture, const CameraKey& Camera) {
  InvDepthBuffer.fill(FarthestInvDepth);
  Zoom = FlightZoom;
  SkyEnabled = true;
  SetCamera(Camera.X, Camera.Y, Camera.Z, Camera.AngleX, Camera.AngleY, Camera.AngleZ);
  TransformTriangles(Model);
  DrawTriangles(Model, Texture);
}

void InvertFrame() {
  static_assert(ScreenPixels % 4 == 0);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int i = 0; i < ScreenPixels; i += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&FrameBuffer[i]);
    _mm_storeu_si128(frame, _mm_xor_si128(_mm_loadu_si128(frame), colour));
  }
}

void InvertFrameReference() {
  for (Pixel& p : FrameBuffer) p ^= 0x00FFFFFFu;
}

void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top) {
  CombinePicture<Overlay::Add>(Picture, Width, Height, Pitch, Left, Top);
}

void SubtractPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                     int Top) {
  CombinePicture<Overlay::Subtract>(Picture, Width, Height, Pitch, Left, Top);
}

void AddPictureReference(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                         int Top) {
  CombinePictureReference(Picture, Width, Height, Pitch, Left, Top, AddSaturated);
}

void SubtractPictureReference(std::span<const Pixel> Picture, int Width, int Height, int Pitch,
                              int Left, int Top) {
  CombinePictureReference(Picture, Width, Height, Pitch, Left, Top, SubSaturated);
}

namespace {

void SubtractThenAddSse2(const FramePixels& Cut, const FramePixels& Added) {
  for (int i = 0; i < ScreenPixels; i += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&FrameBuffer[i]);
    const __m128i cut = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Cut[i]));
    const __m128i added = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Added[i]));
    _mm_storeu_si128(frame, _mm_adds_epu8(_mm_subs_epu8(_mm_loadu_si128(frame), cut), added));
  }
}

__attribute__((target("avx2"))) void SubtractThenAddAvx2(const FramePixels& Cut,
                                                         const FramePixels& Added) {
  static_assert(ScreenPixels % 8 == 0);
  for (int i = 0; i < ScreenPixels; i += 8) {
    auto* frame = reinterpret_cast<__m256i*>(&FrameBuffer[i]);
    const __m256i cut = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Cut[i]));
    const __m256i added = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Added[i]));
    _mm256_storeu_si256(frame,
                        _mm256_adds_epu8(_mm256_subs_epu8(_mm256_loadu_si256(frame), cut), added));
  }
}

}  // namespace

void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added) {
  if (UseAvx2()) {
    SubtractThenAddAvx2(Cut, Added);
  } else {
    SubtractThenAddSse2(Cut, Added);
  }
}

}  // namespace brommel
