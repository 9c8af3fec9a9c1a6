// Timing of the textured-triangle engine on a synthetic scene the size of the
// landscapes: a height-field grid of 11,858 triangles under a sky sphere that
// covers the whole screen, seen from a camera flying over the grid. Each
// benchmark runs the plain reference (fast:0), the fast version on one core
// (fast:1) and the fast version sharing its work with a second core (fast:2).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "../tests/support/landscape.h"
#include "engine/camera.h"
#include "engine/rasteriser.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {
namespace {

TriangleList& Landscape() {
  static TriangleList List;
  static const bool Built = [] {
    landscape::BuildGround(List);
    landscape::BuildSky();
    landscape::FillTextures(Scene2Texture);
    return true;
  }();
  (void)Built;
  return List;
}

// A camera 60 units above the middle of the grid, turned a little to the
// side and looking slightly down.
void PlaceCamera(bool Sky) {
  Zoom = 1.0f;
  SkyEnabled = Sky;
  SetCamera(0, -60, -300, 0.12f, 0.4f, 0.02f);
}

void BM_TransformTriangles(benchmark::State& State) {
  const TriangleList& List = Landscape();
  PlaceCamera(State.range(0) != 0);
  const auto Transform = State.range(1) != 0 ? TransformTriangles : reference::TransformTriangles;
  UseSecondCore(State.range(1) == 2);
  for (auto _ : State) {
    Transform(List);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * (List.Count + (SkyEnabled ? SkyList.Count : 0)));
}
BENCHMARK(BM_TransformTriangles)
    ->ArgNames({"sky", "fast"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// One frame's drawing as a scene does it: clear the 1/z buffer, then draw.
void BM_DrawTriangles(benchmark::State& State) {
  const TriangleList& List = Landscape();
  PlaceCamera(State.range(0) != 0);
  TransformTriangles(List);
  const auto Draw = State.range(1) != 0 ? DrawTriangles : reference::DrawTriangles;
  UseSecondCore(State.range(1) == 2);
  std::int64_t Drawn = 0;
  for (auto _ : State) {
    InvDepthBuffer.fill(-1.0f);
    Draw(List, Scene2Texture);
    benchmark::ClobberMemory();
  }
  for (const float W : InvDepthBuffer) Drawn += W > 0;
  State.counters["model_pixels"] = static_cast<double>(Drawn);
  State.SetItemsProcessed(State.iterations() * List.Count);
}
BENCHMARK(BM_DrawTriangles)
    ->ArgNames({"sky", "fast"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brommel
