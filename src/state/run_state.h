// The timeline, the random generator and the soundtrack: scalars set while
// loading and on every frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brommel {

constexpr int SceneCount = 6;
// The soundtrack is read whole into MusicData; larger files are refused.
constexpr std::size_t MusicCapacity = 10'000'000;

extern std::uint32_t RandomSeed;  // state of RandomInt; 0 at start, never reseeded
extern std::uint32_t StartTick;   // clock value when the music started
extern std::int32_t Elapsed;      // milliseconds since StartTick, set each frame
extern std::array<bool, SceneCount> SceneActive;
extern std::uint32_t LoopSample;   // audio handle of the looping sample
extern std::uint32_t MusicStream;  // audio handle of the soundtrack stream
extern std::array<std::uint8_t, MusicCapacity> MusicData;
extern std::size_t MusicSize;  // bytes of MusicData read from the soundtrack file

}  // namespace brommel
