// Scene 5 and the program's one random generator. InitScene5 runs once at
// program start, before any other RandomInt call, and fills the particle
// layers with the first 36768 draws after seed 0.
#pragma once

#include <cstdint>

#include "state/extended.h"

namespace brommel {

// RandomSeed := RandomSeed * 134775813 + 1 (mod 2^32); returns the high 32
// bits of RandomSeed * N, in 0..N-1.
std::uint32_t RandomInt(std::uint32_t N);
void InitScene5();
void RenderScene5(std::int32_t T);
// The same frame from the plain steps (every sway sine in 80 bits, the cut-out
// and the list pixel by pixel), kept to check and time the fast ones against.
void RenderScene5Reference(std::int32_t T);
// The sway column of a particle before the wrap, nearest(sin(Angle) *
// Amplitude + Base): the reference with the 80-bit sine, and the fast form
// that takes the double sine unless the value lies within Margin of a
// rounding boundary, where Margin covers the double sine's error.
std::int64_t SwayColumnReference(Extended Angle, double Amplitude, std::int32_t Base);
std::int64_t SwayColumn(Extended Angle, double Amplitude, std::int32_t Base);

}  // namespace brommel
