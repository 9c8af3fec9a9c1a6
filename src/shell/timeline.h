// The timeline: the milliseconds since the music started choose the scene.
// Render switches the SceneActive flags (starting the looping sample in the
// first frame of scene 5), draws every active scene with its local time and
// presents FrameBuffer.
#pragma once

#include <cstdint>

namespace brommel {

constexpr std::int32_t SceneStart[6] = {0, 9687, 19374, 38748, 58122, 77496};

void Render();
// One frame at clock value Tick: Elapsed := Tick - StartTick (wrapping), Render.
void RunFrame(std::uint32_t Tick);

}  // namespace brommel
