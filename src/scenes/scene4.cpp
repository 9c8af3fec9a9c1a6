// Scene 4: the cross-faded picture animation. Every frame is drawn from
// scratch from Scene4Frames and T; the frame index is kept in 0..5 for any T.
#include "scenes/scene4.h"

#include <cmath>
#include <span>

#include "effects/filters.h"
#include "scenes/scene_loops.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/simd_level.h"

namespace brommel {
namespace {

constexpr std::int32_t SceneLength = 19374;  // milliseconds
constexpr std::int32_t PhaseCount = 22;
constexpr Extended PhaseLength = static_cast<Extended>(SceneLength) / PhaseCount;
constexpr std::int32_t AreaLeft = ScreenWidth - Scene4FrameWidth;  // 216
constexpr std::int32_t FadeStart = 9687;                           // fade-out over the second half
constexpr std::int32_t SmearLength = 6458;                         // smear-in over the first third

// Product of two 32-bit values kept to 32 bits, with wrap-around.
std::int32_t Multiply32(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>(std::int64_t{A} * B);
}

using AnimationFrame = std::span<const Pixel, Scene4FramePixels>;

// Frame Index of the animation, counted cyclically (so also for negative Index).
AnimationFrame FrameAt(std::int32_t Index) {
  const std::int32_t frame = (Index % Scene4FrameCount + Scene4FrameCount) % Scene4FrameCount;
  return AnimationFrame(Scene4Frames.data() + frame * Scene4FramePixels, Scene4FramePixels);
}

// Each colour byte := (b * Weight + a * (256 - Weight)) >> 8; the top byte is 0.
Pixel CrossFadePixel(Pixel A, Pixel B, std::uint32_t Weight) {
  Pixel result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t a = (A >> shift) & 0xFFu;
    const std::uint32_t b = (B >> shift) & 0xFFu;
    result |= (((b * Weight + a * (256 - Weight)) >> 8) & 0xFFu) << shift;
  }
  return result;
}

// The cross-fade of From into To with Weight, pixel by pixel into rows 0..383,
// columns 216..511 of FrameBuffer.
void CrossFadeReference(AnimationFrame From, AnimationFrame To, std::uint32_t Weight) {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < Scene4FrameWidth; ++x) {
      const int source = y * Scene4FrameWidth + x;
      FrameBuffer[y * ScreenWidth + AreaLeft + x] =
          CrossFadePixel(From[source], To[source], Weight);
    }
  }
}

// Fade-out in the second half, smear-in in the first third.
void FadeOrSmear(std::int32_t T) {
  if (T > FadeStart) {
    FadeFrame(static_cast<std::uint8_t>(255 - Multiply32(T - FadeStart, 255) / FadeStart));
  }
  if (T < SmearLength) {
    SmearBoth(static_cast<std::uint8_t>(254 - Multiply32(T, 254) / SmearLength));
  }
}

}  // namespace

CrossFade ComputeCrossFade(std::int32_t T) {
  const std::int32_t phase = Multiply32(T, PhaseCount) / SceneLength;
  const float fraction = static_cast<float>((T - phase * PhaseLength) / PhaseLength);
  const auto weight =
      static_cast<std::int32_t>(RoundToInt64(256 * static_cast<Extended>(fraction)));
  return {phase, weight};
}

void RenderScene4(std::int32_t T) {
  FillFrame(0);
  const CrossFade blend = ComputeCrossFade(T);
  const AnimationFrame from = FrameAt(blend.Phase);
  const AnimationFrame to = FrameAt(blend.Phase + 1);
  // Times outside the scene can give weights beyond 0..256, whose wrapping
  // 32-bit arithmetic only the pixel-by-pixel form follows; that is also the
  // plain form.
  if (Sse2Built && blend.Weight >= 0 && blend.Weight <= 256) {
    if constexpr (Sse2Built) sse2::CrossFade(from, to, static_cast<std::uint32_t>(blend.Weight));
  } else {
    CrossFadeReference(from, to, static_cast<std::uint32_t>(blend.Weight));
  }
  FadeOrSmear(T);
}

void RenderScene4Reference(std::int32_t T) {
  FillFrame(0);
  const CrossFade blend = ComputeCrossFade(T);
  CrossFadeReference(FrameAt(blend.Phase), FrameAt(blend.Phase + 1),
                     static_cast<std::uint32_t>(blend.Weight));
  FadeOrSmear(T);
}

}  // namespace brommel
