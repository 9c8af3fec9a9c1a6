// The timeline: the milliseconds since the music started choose the scene.
// Render switches the SceneActive flags (starting the looping sample in the
// first frame of scene 5), draws every active scene with its local time
// (centring the pointer first in the two flight scenes) and presents
// FrameBuffer. After the switching only the scene whose interval
// holds Elapsed keeps its flag, so a stall that skips a whole scene never
// leaves an earlier scene drawing with times beyond its length.
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

constexpr std::int32_t SceneStart[6] = {0, 9687, 19374, 38748, 58122, 77496};

// A scene's entry procedure: one frame for scene-local time T in ms.
using SceneProcedure = void (*)(std::int32_t T);
// RenderScene0..RenderScene5 in scene order. Render calls them through this
// table; tests put recording procedures in its place.
extern std::array<SceneProcedure, 6> SceneProcedures;

// The scene whose interval holds Time (scene 0 for every time before 9687).
int SceneAt(std::int32_t Time);

void Render();
// One frame at clock value Tick: Elapsed := Tick - StartTick (wrapping), Render.
void RunFrame(std::uint32_t Tick);

}  // namespace brommel
