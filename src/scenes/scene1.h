// Scene 1: one frame into FrameBuffer for scene-local time T in milliseconds.
#pragma once

#include <cstdint>

namespace brommel {

void RenderScene1(std::int32_t T);
// The same frame with the plain 80-bit mesh draw and the logo added pixel by
// pixel, kept to check and time the fast forms against.
void RenderScene1Reference(std::int32_t T);

}  // namespace brommel
