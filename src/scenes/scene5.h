// Scene 5 and the program's one random generator. InitScene5 runs once at
// program start, before any other RandomInt call, and fills the particle
// layers with the first 36768 draws after seed 0.
#pragma once

#include <cstdint>

#include "state/particles.h"

namespace brommel {

// RandomSeed := RandomSeed * 134775813 + 1 (mod 2^32); returns the high 32
// bits of RandomSeed * N, in 0..N-1.
std::uint32_t RandomInt(std::uint32_t N);
void InitScene5();
void RenderScene5(std::int32_t T);
// The same frame from the plain steps (every sway sine in 80 bits, the cut-out
// and the list pixel by pixel), kept to check and time the fast ones against.
void RenderScene5Reference(std::int32_t T);
// Where a particle lies at time T before the wrap to the screen: the row
// nearest(T FallSpeed / 1000 + BaseRow) and the column
// nearest(sin(T SwayRate + SwayPhase) SwayAmplitude + BaseColumn). The
// reference evaluates both in 80 bits; the fast form takes double estimates
// unless one lies within its error margin of a rounding boundary, where the
// 80-bit formulas decide.
struct ParticlePlace {
  std::int64_t Row, Column;
};
ParticlePlace PlaceParticleReference(const Particle& P, std::int32_t T);
ParticlePlace PlaceParticle(const Particle& P, std::int32_t T);

}  // namespace brommel
