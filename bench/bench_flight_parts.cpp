// The textured engine's share of a flight frame on the content pack, on one
// core: for every 60 fps frame of scene 2 or 3 the view transform and the
// drawing (model and sky) are timed apart. Reports the median of each in
// milliseconds, to follow the engine's parts without the scene's filters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/hermite.h"
#include "engine/rasteriser.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/camera_path.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/triangles.h"
#include "support/content_dir.h"

namespace brommel {
namespace {

constexpr std::int32_t FrameStep = 1000 / 60;

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

void BM_FlightParts(benchmark::State& State) {
  if (!bench::LoadContentPack(State)) return;
  const bool Scene2 = State.range(0) == 2;
  const TriangleList& Model = Scene2 ? Scene2Model : Scene3Model;
  const ModelTexture& Texture = Scene2 ? Scene2Texture : Scene3Texture;
  const CameraPath& Path = Scene2 ? Scene2Path : Scene3Path;
  const std::int32_t Length = SceneStart[Scene2 ? 3 : 4] - SceneStart[Scene2 ? 2 : 3];
  UseSecondCore(false);
  std::vector<double> Transform, Draw;
  std::int32_t T = 0;
  for (auto _ : State) {
    const CameraKey Camera = SampleCameraPath(Path, T);
    InvDepthBuffer.fill(-1.0f);
    Zoom = 1.0f;
    SkyEnabled = true;
    SetCamera(Camera.X, Camera.Y, Camera.Z, Camera.AngleX, Camera.AngleY, Camera.AngleZ);
    const auto Start = std::chrono::steady_clock::now();
    TransformTriangles(Model);
    const auto Middle = std::chrono::steady_clock::now();
    DrawTriangles(Model, Texture);
    benchmark::ClobberMemory();
    const auto Stop = std::chrono::steady_clock::now();
    Transform.push_back(std::chrono::duration<double, std::milli>(Middle - Start).count());
    Draw.push_back(std::chrono::duration<double, std::milli>(Stop - Middle).count());
    T = (T + FrameStep) % Length;
  }
  UseSecondCore(true);
  State.counters["transform_ms"] = Median(Transform);
  State.counters["draw_ms"] = Median(Draw);
  State.counters["model_triangles"] = Model.Count;
  State.counters["sky_triangles"] = SkyList.Count;
}

BENCHMARK(BM_FlightParts)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("scene")
    ->Iterations(1163)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brommel
