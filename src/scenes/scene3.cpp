// Scene 3: a camera flight through the stretched second landscape, coming in
// from white (a fading brighten and warp over the first 2421 ms) and going
// out through a growing warp over the last 3228 ms; every frame the picture
// Scene3Sub is then subtracted from the whole frame and Scene3New added.
// FrameBuffer is never cleared: uncovered pixels keep the last frame.
#include "scenes/scene3.h"

#include "effects/filters.h"
#include "effects/pixel_ops.h"
#include "engine/hermite.h"
#include "scenes/flight.h"
#include "state/camera_path.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {

namespace {

constexpr std::int32_t FadeInEnd = 2421;      // first time without the fade-in
constexpr std::int32_t FadeOutStart = 16145;  // last time without the fade-out
constexpr std::int32_t FadeOutLength = 3229;  // the fade-out factor reaches 253 at 19373
constexpr std::int32_t FadeOutScale = 254;
constexpr std::uint32_t GreyUnit = 0x00010101;  // 1 in each colour byte

}  // namespace

void RenderScene3(std::int32_t T) {
  T = WrapFlightTime(T);
  const CameraKey camera = SampleCameraPath(Scene3Path, T);
  DrawFlight(Scene3Model, Scene3Texture, camera);
  if (T < FadeInEnd) {
    const std::int32_t level = 255 - T * 255 / FadeInEnd;
    BrightenFrame(static_cast<std::uint32_t>(level) * GreyUnit);
    WarpBlend(level);
  }
  if (T > FadeOutStart) WarpBlend((T - FadeOutStart) * FadeOutScale / FadeOutLength);
  SubtractThenAddPictures(Scene3Sub, Scene3New);
}

}  // namespace brommel
