// Scene 5 and the program's one random generator. InitScene5 runs once at
// program start, before any other RandomInt call, and fills the particle
// layers with the first 36768 draws after seed 0.
#pragma once

#include <cstdint>

namespace brommel {

// RandomSeed := RandomSeed * 134775813 + 1 (mod 2^32); returns the high 32
// bits of RandomSeed * N, in 0..N-1.
std::uint32_t RandomInt(std::uint32_t N);
void InitScene5();
void RenderScene5(std::int32_t T);

}  // namespace brommel
