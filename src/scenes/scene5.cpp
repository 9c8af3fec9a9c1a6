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
#include "state/frame.h"
#include "state/particles.h"
#include "state/pictures.h"
#include "state/run_state.h"

namespace brommel {
namespace {

using Extended = long double;

constexpr std::uint32_t RandomMultiplier = 134775813;  // 0x08088405
constexpr Extended TwoPi = 2 * std::numbers::pi_v<long double>;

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

void DrawParticles(std::span<const Particle> Layer, Pixel Colour, std::int32_t T) {
  const Extended t = T;
  for (const Particle& particle : Layer) {
    const std::int64_t row =
        std::llrint(t * particle.FallSpeed / 1000 + particle.BaseRow) % ScreenHeight;
    const std::int64_t column =
        std::llrint(std::sin(t * particle.SwayRate + particle.SwayPhase) * particle.SwayAmplitude +
                    particle.BaseColumn) %
        ScreenWidth;
    // A negative column is not drawn; a negative row only comes from T < 0.
    if (column < 0 || row < 0) continue;
    FrameBuffer[row * ScreenWidth + column] = Colour;
  }
}

void SubtractOverlay() {
  for (int i = 0; i < ScreenPixels; ++i) {
    const Pixel cut = Scene3Sub[i];
    if (cut != 0) FrameBuffer[i] = SubSaturated(FrameBuffer[i], cut);
  }
}

// The list moves up one row every 200 ms and repeats every 1280 rows; rows
// whose list row would be negative stay without list pixels.
void DrawList(std::int32_t T) {
  for (std::int32_t y = 0; y < ScreenHeight; ++y) {
    const std::int32_t listRow = (T / ListStepTime - (ScreenHeight - 1) + y) % Scene5ListHeight;
    if (listRow < 0) continue;
    for (std::int32_t x = 0; x < Scene5ListWidth; ++x) {
      if (Scene5List[listRow * Scene5ListWidth + x] != 0) {
        FrameBuffer[y * ScreenWidth + ListLeft + x] = ListColour;
      }
    }
  }
}

}  // namespace

std::uint32_t RandomInt(std::uint32_t N) {
  RandomSeed = RandomSeed * RandomMultiplier + 1;
  return static_cast<std::uint32_t>((std::uint64_t{RandomSeed} * N) >> 32);
}

void InitScene5() {
  EndMmx();
  FillLayer(ParticleLayer1, Layer1Recipe);
  FillLayer(ParticleLayer2, Layer2Recipe);
  FillLayer(ParticleLayer3, Layer3Recipe);
  EndMmx();
}

void RenderScene5(std::int32_t T) {
  EndMmx();
  FrameBuffer = Scene5Back;
  DrawParticles(ParticleLayer1, Layer1Recipe.Colour, T);
  DrawParticles(ParticleLayer2, Layer2Recipe.Colour, T);
  DrawParticles(ParticleLayer3, Layer3Recipe.Colour, T);
  SoftenFrame();
  EndMmx();
  SubtractOverlay();
  EndMmx();
  DrawList(T);
  if (T < FadeInLength) {
    // 32-bit product (wrapping), truncating division; the level is one byte.
    const auto product = static_cast<std::int32_t>(std::int64_t{T} * 255);
    FadeFrame(static_cast<std::uint8_t>(product / FadeInLength));
  }
}

}  // namespace brommel
