// Scene 0: one frame into FrameBuffer for scene-local time T in milliseconds.
#pragma once

#include <cstdint>

namespace brommel {

void RenderScene0(std::int32_t T);

}  // namespace brommel
