// One frame of the timeline: switch the scene flags on the current Elapsed,
// draw the active scene with its local time, present. The shell never clears
// FrameBuffer; each scene decides what it keeps from the previous frame.
#include "shell/timeline.h"

#include "scenes/scene0.h"
#include "scenes/scene1.h"
#include "scenes/scene2.h"
#include "scenes/scene3.h"
#include "scenes/scene4.h"
#include "scenes/scene5.h"
#include "shell/platform.h"
#include "state/run_state.h"

namespace brommel {

std::array<SceneProcedure, 6> SceneProcedures = {RenderScene0, RenderScene1, RenderScene2,
                                                 RenderScene3, RenderScene4, RenderScene5};

namespace {

constexpr int LastScene = SceneCount - 1;

// The two camera flights keep the pointer in the middle of the screen in
// every frame they draw.
constexpr std::array<bool, SceneCount> CentresPointer = {false, false, true, true, false, false};

// Scene k takes over from scene k - 1 in every frame whose Elapsed lies in
// its interval; the last scene has an open end and starts the looping sample
// the first time it becomes active.
void SwitchScenes() {
  for (int k = 1; k < LastScene; ++k) {
    if (SceneStart[k] <= Elapsed && Elapsed < SceneStart[k + 1]) {
      SceneActive[k - 1] = false;
      SceneActive[k] = true;
    }
  }
  if (Elapsed >= SceneStart[LastScene]) {
    if (!SceneActive[LastScene]) ActivePlatform().PlayLoopSample();
    SceneActive[LastScene - 1] = false;
    SceneActive[LastScene] = true;
  }
}

// With a frame in every interval this changes nothing; after a stall that
// skipped a whole interval it drops the flag the skipped test would have
// cleared.
void KeepOnlyCurrentScene() {
  const int current = SceneAt(Elapsed);
  for (int k = 0; k < SceneCount; ++k) {
    if (k != current) SceneActive[k] = false;
  }
}

}  // namespace

int SceneAt(std::int32_t Time) {
  int scene = 0;
  for (int k = 1; k < SceneCount; ++k) {
    if (Time >= SceneStart[k]) scene = k;
  }
  return scene;
}

void Render() {
  SwitchScenes();
  KeepOnlyCurrentScene();
  for (int k = 0; k < SceneCount; ++k) {
    if (!SceneActive[k]) continue;
    if (CentresPointer[k]) ActivePlatform().CentreMouseCursor();
    SceneProcedures[k](Elapsed - SceneStart[k]);
  }
  ActivePlatform().PresentFrame();
}

void RunFrame(std::uint32_t Tick) {
  Elapsed = static_cast<std::int32_t>(Tick - StartTick);
  Render();
}

}  // namespace brommel
