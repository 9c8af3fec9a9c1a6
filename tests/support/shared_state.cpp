// Zeroes every global of the shared state, byte by byte.
#include "support/shared_state.h"

#include <cstring>
#include <type_traits>

#include "state/camera_path.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/particles.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/triangles.h"
#include "state/warp.h"

namespace brommel::testing {

namespace {

// Taking a reference keeps an array's full type, so sizeof covers every element and not just a
// pointer. The assertion stops the build if a global gains a member such as a std::vector, whose
// internals memset would destroy.
template <typename T>
void Zero(T& Object) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memset(static_cast<void*>(&Object), 0, sizeof(T));
}

}  // namespace

// The list is kept by hand: a global added to the state headers keeps its old contents between
// tests until it gets a line here.
void ResetSharedState() {
  Zero(FrameBuffer);
  Zero(StagingImage);
  Zero(DepthBuffer);
  Zero(InvDepthBuffer);
  Zero(ReflectionMap);
  Zero(Scene0Picture);
  Zero(Scene0Here);
  Zero(Scene1Logo);
  Zero(Scene2Text);
  Zero(Scene2Strip);
  Zero(Scene2Texture);
  Zero(Scene3Texture);
  Zero(Scene3New);
  Zero(Scene3Sub);
  Zero(Scene4Frames);
  Zero(Scene5Back);
  Zero(Scene5List);
  Zero(SkyTexture);
  Zero(Scene2Model);
  Zero(Scene3Model);
  Zero(SkyList);
  Zero(ViewList);
  Zero(SkyViewList);
  Zero(Scene1Mesh);
  Zero(Scene2Path);
  Zero(Scene3Path);
  Zero(WarpTargets);
  Zero(WarpSources);
  // The memsets above change the tables without announcing it, so this call has to follow both of
  // them.
  MarkWarpTablesChanged();
  CameraX = CameraY = CameraZ = 0;
  CameraAngleX = CameraAngleY = CameraAngleZ = 0;
  Zoom = 0;
  SkyEnabled = false;
  Zero(ViewMatrix);
  ProjectionDistance = 0;
  ScreenCentreX = ScreenCentreY = 0;
  Zero(ObjectMatrix);
  RandomSeed = 0;
  StartTick = 0;
  Elapsed = 0;
  Zero(SceneActive);
  LoopSample = 0;
  MusicStream = 0;
  Zero(MusicData);
  MusicSize = 0;
  Zero(ParticleLayer1);
  Zero(ParticleLayer2);
  Zero(ParticleLayer3);
}

}  // namespace brommel::testing
