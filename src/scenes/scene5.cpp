// Scene 5: three layers of falling, swaying particles over the background,
// softened, cut by Scene3Sub, with the scrolling list in white and a fade-in.
// Also the program's one random generator. Every frame is computed from T
// alone; particles and list rows are placed only inside their buffers.
#include "scenes/scene5.h"

#include <cmath>
#include <numbers>
#include <span>

#include "effects/filters.h"
#include "effects/pixel_ops.h"
#include "engine/certified_rounding.h"
#include "scenes/scene_loops.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/particles.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/simd_level.h"

namespace brommel {
namespace {

constexpr std::uint32_t RandomMultiplier = 134775813;  // 0x08088405
constexpr Extended TwoPi = 2 * Pi;

// How one layer's particles are drawn from the generator and coloured.
struct LayerRecipe {
  std::uint32_t FallRange;  // FallSpeed = RandomInt(FallRange) / 1000
  std::uint32_t SwayRange;  // SwayRate = RandomInt(SwayRange) / 20000
  std::int32_t SwayReach;   // SwayAmplitude = RandomInt(1000) * SwayReach / 1000
  Pixel Colour;
};
constexpr LayerRecipe Layer1Recipe{55000, 100, 4, 0x006688AAu};
constexpr LayerRecipe Layer2Recipe{35000, 80, 6, 0x00AACCFFu};
constexpr LayerRecipe Layer3Recipe{15000, 20, 9, 0x00FFFFFFu};

constexpr std::int32_t ListStepTime = 200;  // milliseconds per row of scrolling
constexpr std::int32_t ListLeft = 255;      // screen column of list column 0
constexpr Pixel ListColour = 0x00FFFFFFu;
constexpr std::int32_t FadeInLength = 15000;  // milliseconds

// The sway column's allowance for the double sine (see SwayColumn), per
// unit of angle times amplitude and of the size of the sum: eight times the
// 2^-53 errors it has to cover.
constexpr double SwayMarginScale = 0x1p-50;

double DivideStored(Extended Numerator, Extended Denominator) {
  return static_cast<double>(Numerator / Denominator);
}

void FillLayer(std::span<Particle> Layer, const LayerRecipe& Recipe) {
  for (Particle& particle : Layer) {
    particle.BaseColumn = static_cast<std::int32_t>(RandomInt(ScreenWidth));
    particle.BaseRow = RandomInt(ScreenHeight);
    particle.FallSpeed = DivideStored(RandomInt(Recipe.FallRange), 1000);
    particle.SwayRate = DivideStored(RandomInt(Recipe.SwayRange), 20000);
    particle.SwayPhase = DivideStored(RandomInt(1000) * TwoPi, 1000);
    particle.SwayAmplitude =
        DivideStored(static_cast<std::int32_t>(RandomInt(1000)) * Recipe.SwayReach, 1000);
  }
}

using SwayColumnRule = std::int64_t (*)(Extended, double, std::int32_t);

void DrawParticles(std::span<const Particle> Layer, Pixel Colour, std::int32_t T,
                   SwayColumnRule Sway) {
  const Extended t = T;
  for (const Particle& particle : Layer) {
    const std::int64_t row =
        RoundToInt64(t * particle.FallSpeed / 1000 + particle.BaseRow) % ScreenHeight;
    const std::int64_t column = Sway(t * particle.SwayRate + particle.SwayPhase,
                                     particle.SwayAmplitude, particle.BaseColumn) %
                                ScreenWidth;
    // A negative column is not drawn; a negative row only comes from T < 0.
    if (column < 0 || row < 0) continue;
    FrameBuffer[row * ScreenWidth + column] = Colour;
  }
}

void DrawAllParticles(std::int32_t T, SwayColumnRule Sway) {
  DrawParticles(ParticleLayer1, Layer1Recipe.Colour, T, Sway);
  DrawParticles(ParticleLayer2, Layer2Recipe.Colour, T, Sway);
  DrawParticles(ParticleLayer3, Layer3Recipe.Colour, T, Sway);
}

void SubtractOverlayReference() {
  for (int i = 0; i < ScreenPixels; ++i) {
    const Pixel cut = Scene3Sub[i];
    if (cut != 0) FrameBuffer[i] = SubSaturated(FrameBuffer[i], cut);
  }
}

// The cut-out over the whole frame: four pixels at a time with SSE2 (a
// cut-out pixel of 0 changes nothing, so every pixel can be cut); the plain
// form is the reference.
void SubtractOverlay() {
  if constexpr (Sse2Built) {
    sse2::SubtractOverlay();
  } else {
    SubtractOverlayReference();
  }
}

// The list row shown in screen row Y at time T; negative when there is none.
// The list moves up one row every 200 ms and repeats every 1280 rows.
std::int32_t ListRow(std::int32_t T, std::int32_t Y) {
  return (T / ListStepTime - (ScreenHeight - 1) + Y) % Scene5ListHeight;
}

void DrawListReference(std::int32_t T) {
  for (std::int32_t y = 0; y < ScreenHeight; ++y) {
    const std::int32_t listRow = ListRow(T, y);
    if (listRow < 0) continue;
    for (std::int32_t x = 0; x < Scene5ListWidth; ++x) {
      if (Scene5List[listRow * Scene5ListWidth + x] != 0) {
        FrameBuffer[y * ScreenWidth + ListLeft + x] = ListColour;
      }
    }
  }
}

// The list rows four pixels at a time with SSE2; the plain form is the
// reference.
void DrawList(std::int32_t T) {
  if constexpr (Sse2Built) {
    for (std::int32_t y = 0; y < ScreenHeight; ++y) {
      const std::int32_t listRow = ListRow(T, y);
      if (listRow < 0) continue;
      const std::span<const Pixel, Scene5ListWidth> list(&Scene5List[listRow * Scene5ListWidth],
                                                         Scene5ListWidth);
      const std::span<Pixel, Scene5ListWidth> frame(&FrameBuffer[y * ScreenWidth + ListLeft],
                                                    Scene5ListWidth);
      sse2::DrawListRow(list, frame, ListColour);
    }
  } else {
    DrawListReference(T);
  }
}

void FadeIn(std::int32_t T) {
  if (T < FadeInLength) {
    // 32-bit product (wrapping), truncating division; the level is one byte.
    const auto product = static_cast<std::int32_t>(std::int64_t{T} * 255);
    FadeFrame(static_cast<std::uint8_t>(product / FadeInLength));
  }
}

}  // namespace

std::uint32_t RandomInt(std::uint32_t N) {
  RandomSeed = RandomSeed * RandomMultiplier + 1;
  return static_cast<std::uint32_t>((std::uint64_t{RandomSeed} * N) >> 32);
}

void InitScene5() {
  FillLayer(ParticleLayer1, Layer1Recipe);
  FillLayer(ParticleLayer2, Layer2Recipe);
  FillLayer(ParticleLayer3, Layer3Recipe);
}

std::int64_t SwayColumnReference(Extended Angle, double Amplitude, std::int32_t Base) {
  return RoundToInt64(Sin(Angle) * Amplitude + Base);
}

std::int64_t SwayColumn(Extended Angle, double Amplitude, std::int32_t Base) {
  // The sine of the angle rounded to a double is within 2^-53 (|Angle| + 2)
  // of the 80-bit sine; times the amplitude, plus the roundings of the
  // product and the sum, the estimate stays within the margin of the 80-bit
  // value, and where it lies further than that from a half both round alike.
  const double angle = static_cast<double>(Angle);
  const double estimate = std::sin(angle) * Amplitude + Base;
  const double margin =
      SwayMarginScale * ((std::fabs(angle) + 2) * std::fabs(Amplitude) + std::abs(Base) + 16);
  // Nearest with ties to even; values beyond 64 bits and NaN give a far-off
  // integer and fall back.
  const std::int64_t nearest = certified::NearestInteger64(estimate);
  if (std::fabs(estimate - static_cast<double>(nearest)) < 0.5 - margin) return nearest;
  return SwayColumnReference(Angle, Amplitude, Base);
}

void RenderScene5(std::int32_t T) {
  FrameBuffer = Scene5Back;
  DrawAllParticles(T, SwayColumn);
  SoftenFrame();
  SubtractOverlay();
  DrawList(T);
  FadeIn(T);
}

void RenderScene5Reference(std::int32_t T) {
  FrameBuffer = Scene5Back;
  DrawAllParticles(T, SwayColumnReference);
  SoftenFrame();
  SubtractOverlayReference();
  DrawListReference(T);
  FadeIn(T);
}

}  // namespace brommel
