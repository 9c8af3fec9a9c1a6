// Scene 5: three layers of falling, swaying particles over the background,
// softened, cut by Scene3Sub, with the scrolling list in white and a fade-in.
// Also the program's one random generator. Every frame is computed from T
// alone; particles and list rows are placed only inside their buffers.
#include "scenes/scene5.h"

#include <cmath>
#include <numbers>
#include <optional>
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

// The allowance of a particle's double estimates (see PlaceParticle), per
// unit of the magnitudes that bound their errors: eight times the 2^-53
// errors they have to cover.
constexpr double EstimateMarginScale = 0x1p-50;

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

using PlaceRule = ParticlePlace (*)(const Particle&, std::int32_t);

void DrawParticles(std::span<const Particle> Layer, Pixel Colour, std::int32_t T, PlaceRule Place) {
  for (const Particle& particle : Layer) {
    const ParticlePlace place = Place(particle, T);
    const std::int64_t row = place.Row % ScreenHeight;
    const std::int64_t column = place.Column % ScreenWidth;
    // A negative column is not drawn; a negative row only comes from T < 0.
    if (column < 0 || row < 0) continue;
    FrameBuffer[row * ScreenWidth + column] = Colour;
  }
}

// The nearest integer of a double estimate when every value within Margin
// of it rounds to that integer (no half-integer lies within reach), else
// nothing. Estimates beyond 64 bits and NaN give a far-off integer and fail.
std::optional<std::int64_t> CertainNearest(double Estimate, double Margin) {
  const std::int64_t nearest = certified::NearestInteger64(Estimate);
  if (std::fabs(Estimate - static_cast<double>(nearest)) < 0.5 - Margin) return nearest;
  return std::nullopt;
}

void DrawAllParticles(std::int32_t T, PlaceRule Place) {
  DrawParticles(ParticleLayer1, Layer1Recipe.Colour, T, Place);
  DrawParticles(ParticleLayer2, Layer2Recipe.Colour, T, Place);
  DrawParticles(ParticleLayer3, Layer3Recipe.Colour, T, Place);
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

ParticlePlace PlaceParticleReference(const Particle& P, std::int32_t T) {
  const Extended t = T;
  const Extended angle = t * P.SwayRate + P.SwayPhase;
  return {RoundToInt64(t * P.FallSpeed / 1000 + P.BaseRow),
          RoundToInt64(Sin(angle) * P.SwayAmplitude + P.BaseColumn)};
}

ParticlePlace PlaceParticle(const Particle& P, std::int32_t T) {
  const double t = T;
  // The row T F / 1000 + B: the double estimate passes through three
  // roundings of 2^-53 (the product, the quotient and the sum) of magnitudes
  // at most |quotient| + |B|, the 80-bit value through three of 2^-64.
  const double fallen = t * P.FallSpeed / 1000;
  const std::optional<std::int64_t> row = CertainNearest(
      fallen + P.BaseRow, EstimateMarginScale * (std::fabs(fallen) + std::fabs(P.BaseRow) + 1));
  // The column sin(T R + phase) A + C: the double angle lies within
  // 2^-52 (|T R| + |phase|) of the 80-bit one (two roundings each), which
  // moves the sine by no more; the double sine adds an error of at most a
  // unit in its last place, and the product and the sum one rounding each.
  const double swayed = t * P.SwayRate;
  const double angle = swayed + P.SwayPhase;
  const double reach = std::fabs(swayed) + std::fabs(P.SwayPhase);
  const std::optional<std::int64_t> column =
      CertainNearest(std::sin(angle) * P.SwayAmplitude + P.BaseColumn,
                     EstimateMarginScale *
                         ((reach + 2) * std::fabs(P.SwayAmplitude) + std::abs(P.BaseColumn) + 16));
  if (row && column) return {*row, *column};
  // Near a rounding boundary: the 80-bit formulas decide.
  const ParticlePlace exact = PlaceParticleReference(P, T);
  return {row.value_or(exact.Row), column.value_or(exact.Column)};
}

void RenderScene5(std::int32_t T) {
  FrameBuffer = Scene5Back;
  DrawAllParticles(T, PlaceParticle);
  SoftenFrame();
  SubtractOverlay();
  DrawList(T);
  FadeIn(T);
}

void RenderScene5Reference(std::int32_t T) {
  FrameBuffer = Scene5Back;
  DrawAllParticles(T, PlaceParticleReference);
  SoftenFrame();
  SubtractOverlayReference();
  DrawListReference(T);
  FadeIn(T);
}

}  // namespace brommel
