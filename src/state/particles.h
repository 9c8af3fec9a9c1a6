// Scene 5's falling particles: three fixed layers filled once at program
// start from the random generator and never changed.
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

struct Particle {
  std::int32_t BaseColumn;  // column the particle sways about, 0..511
  double BaseRow;           // row at time 0, a whole number 0..383
  double FallSpeed;         // pixels per second
  double SwayRate;          // radians per millisecond
  double SwayPhase;         // radians
  double SwayAmplitude;     // pixels
};

constexpr int ParticleLayer1Size = 3501;
constexpr int ParticleLayer2Size = 1751;
constexpr int ParticleLayer3Size = 876;

extern std::array<Particle, ParticleLayer1Size> ParticleLayer1;
extern std::array<Particle, ParticleLayer2Size> ParticleLayer2;
extern std::array<Particle, ParticleLayer3Size> ParticleLayer3;

}  // namespace brommel
