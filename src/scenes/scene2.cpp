// Scene 2: a camera flight through the first landscape under the sky, pulled
// through the warp field every frame (harder on every fourth of 32 beats),
// inverted for beat 16, with a cycling text line along the bottom and a
// picture along the right edge added last, so they are never warped or
// inverted. FrameBuffer is never cleared: uncovered pixels keep the last frame.
#include "scenes/scene2.h"

#include "effects/filters.h"
#include "effects/pixel_ops.h"
#include "engine/hermite.h"
#include "scenes/flight.h"
#include "state/camera_path.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {

namespace {

constexpr std::int32_t BeatCount = 32;      // beats in one flight
constexpr std::int32_t TextLineSteps = 64;  // text-line changes in one flight
constexpr std::int32_t TextLineCount = 16;  // lines stacked in Scene2Text
constexpr int TextLineHeight = 24;
constexpr int TextLineTop = ScreenHeight - TextLineHeight;  // row 360
constexpr int StripLeft = ScreenWidth - Scene2StripWidth;   // column 384
constexpr std::int32_t InvertedBeat = 16;
constexpr std::int32_t StrongWarp = 246;  // on beats 0, 4, 8, ...
constexpr std::int32_t LightWarp = 205;

}  // namespace

void RenderScene2(std::int32_t T) {
  T = WrapFlightTime(T);
  const CameraKey camera = SampleCameraPath(Scene2Path, T);
  const std::int32_t beat = T * BeatCount / PathDuration;
  DrawFlight(Scene2Model, Scene2Texture, camera);
  WarpBlend(beat % 4 == 0 ? StrongWarp : LightWarp);
  if (beat == InvertedBeat) InvertFrame();
  const std::int32_t line = T * TextLineSteps / PathDuration % TextLineCount;
  AddPicture(std::span<const Pixel>(Scene2Text).subspan(line * TextLineHeight * ScreenWidth),
             ScreenWidth, TextLineHeight, ScreenWidth, 0, TextLineTop);
  AddPicture(Scene2Strip, Scene2StripWidth, ScreenHeight, Scene2StripWidth, StripLeft, 0);
}

}  // namespace brommel
