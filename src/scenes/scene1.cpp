// Scene 1: the environment-mapped mirror object tumbling in front of the eye,
// pulled through the warp field, smeared to the right, with the logo added
// over rows 128..255. Every frame starts from black and a cleared depth.
#include "scenes/scene1.h"

#include "effects/filters.h"
#include "effects/pixel_ops.h"
#include "engine/env_renderer.h"
#include "state/engine_state.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/pictures.h"

namespace brommel {
namespace {

constexpr float EyeDistance = -330.0f;  // ProjectionDistance: the eye 330 units out on +Z
constexpr float ObjectScale = 6.0f;     // with the load scale 0.5: three times file size
// Milliseconds per radian of each turn; the object turns slowly about all three axes.
constexpr float TurnPeriodX = 10000.0f;
constexpr float TurnPeriodY = 17000.0f;
constexpr float TurnPeriodZ = 19000.0f;
constexpr std::int32_t WarpAmount = 245;  // targets take 245/256 of their source
constexpr std::uint8_t SmearAmount = 233;
constexpr int LogoTop = 128;

float TurnAngle(std::int32_t T, float Period) {
  return static_cast<float>(static_cast<Extended>(T) / Period);
}

// The logo added with per-byte saturation (the saturating add of every byte,
// top byte included, as AddSaturated does), by the overlay filter in the
// form of the active SIMD level: whole rows of the logo, which is as wide as
// the screen.
void AddLogo() {
  AddPicture(Scene1Logo, ScreenWidth, Scene1LogoHeight, ScreenWidth, 0, LogoTop);
}

void AddLogoReference() {
  for (int y = 0; y < Scene1LogoHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      Pixel& pixel = FrameBuffer[(LogoTop + y) * ScreenWidth + x];
      pixel = AddSaturated(pixel, Scene1Logo[y * ScreenWidth + x]);
    }
  }
}

using MeshDraw = void (*)(const Mesh&);

// One frame with the given forms of the mesh draw and the logo.
void RenderWith(std::int32_t T, MeshDraw DrawMesh, void (*DrawLogo)()) {
  FillFrame(0);
  ClearDepth(0.0f);
  ProjectionDistance = EyeDistance;
  SetObjectMatrix(TurnAngle(T, TurnPeriodX), TurnAngle(T, TurnPeriodY), TurnAngle(T, TurnPeriodZ),
                  ObjectScale, ObjectScale, ObjectScale);
  TransformMesh(Scene1Mesh);
  DrawMesh(Scene1Mesh);
  WarpBlend(WarpAmount);
  SmearRight(SmearAmount);
  DrawLogo();
}

}  // namespace

void RenderScene1(std::int32_t T) {
  RenderWith(T, DrawEnvMesh, AddLogo);
}

void RenderScene1Reference(std::int32_t T) {
  RenderWith(T, DrawEnvMeshReference, AddLogoReference);
}

}  // namespace brommel
