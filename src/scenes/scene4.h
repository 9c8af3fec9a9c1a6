// Scene 4: a six-frame picture animation cross-faded in 22 phases at the right
// edge of a black screen, smeared in during the first third and faded out in
// the second half. One frame into FrameBuffer for scene-local time T in
// milliseconds (0..19373).
#pragma once

#include <cstdint>

namespace brommel {

void RenderScene4(std::int32_t T);
// The same frame with the cross-fade worked out pixel by pixel, kept to
// check and time the four-pixels-at-a-time form against.
void RenderScene4Reference(std::int32_t T);

// Which pair of frames is shown at time T and how far the blend has got.
struct CrossFade {
  std::int32_t Phase;   // (T * 22) div 19374, 0..21
  std::int32_t Weight;  // share of the next frame in 256ths, 0..256
};
CrossFade ComputeCrossFade(std::int32_t T);

}  // namespace brommel
