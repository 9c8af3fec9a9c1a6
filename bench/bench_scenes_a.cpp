// Time of one frame of scenes 0, 1, 4 and 5 and of the environment-mapped
// mesh draw alone, on synthetic content: noisy pictures, a 5000-face sphere
// filling the middle of the screen and a warp that zooms gently towards the
// centre. Each comes in its fast form and its plain reference form (the
// ...Reference benchmarks), which compute the same frame. On a shared
// machine, instruction counts are the steadier measure, for instance
//   valgrind --tool=callgrind --toggle-collect='brommel::RenderScene0(*'
//     brommel_bench --benchmark_filter='RenderScene0/2000' --benchmark_min_time=0
// (one iteration; the content is prepared outside the counted function).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>

#include "effects/filters.h"
#include "engine/env_renderer.h"
#include "scenes/scene0.h"
#include "scenes/scene1.h"
#include "scenes/scene4.h"
#include "scenes/scene5.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/init.h"
#include "state/mesh.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/warp.h"

namespace brommel {
namespace {

// Pixels with random colour bytes; a share of them (Density out of 256) is
// non-zero, the rest black, as in pictures with text or sparse shapes.
void FillNoise(std::span<Pixel> Picture, unsigned Seed, unsigned Density = 256) {
  std::mt19937 random(Seed);
  for (Pixel& p : Picture) {
    const std::uint32_t value = random();
    p = (value >> 24) < Density ? (value & 0x00FFFFFFu) : 0u;
  }
}

// A UV sphere of radius Radius (model units, after the load scale) with 50
// rings of 50 segments: 2502 vertices and 5000 faces, normals times 1000.
void BuildSphere(Mesh& Target, double Radius) {
  constexpr int Rings = 51, Segments = 50;
  int vertex = 0;
  const auto addVertex = [&](double Polar, double Azimuth) {
    const double x = std::sin(Polar) * std::cos(Azimuth);
    const double y = std::cos(Polar);
    const double z = std::sin(Polar) * std::sin(Azimuth);
    Target.Vertices[vertex] = {x * Radius, y * Radius, z * Radius};
    Target.Normals[vertex] = {x * 1000, y * 1000, z * 1000};
    return vertex++;
  };
  const int top = addVertex(0, 0);
  for (int ring = 1; ring < Rings; ++ring) {
    for (int segment = 0; segment < Segments; ++segment) {
      addVertex(std::numbers::pi * ring / Rings, 2 * std::numbers::pi * segment / Segments);
    }
  }
  const int bottom = addVertex(std::numbers::pi, 0);
  const auto ringVertex = [&](int Ring, int Segment) {
    return 1 + (Ring - 1) * Segments + Segment % Segments;
  };
  int face = 0;
  for (int s = 0; s < Segments; ++s) {
    Target.Faces[face++] = {top, ringVertex(1, s), ringVertex(1, s + 1)};
    Target.Faces[face++] = {bottom, ringVertex(Rings - 1, s + 1), ringVertex(Rings - 1, s)};
  }
  for (int ring = 1; ring < Rings - 1; ++ring) {
    for (int s = 0; s < Segments; ++s) {
      Target.Faces[face++] = {ringVertex(ring, s), ringVertex(ring + 1, s),
                              ringVertex(ring, s + 1)};
      Target.Faces[face++] = {ringVertex(ring, s + 1), ringVertex(ring + 1, s),
                              ringVertex(ring + 1, s + 1)};
    }
  }
  Target.LastVertex = vertex - 1;
  Target.LastFace = face - 1;
}

// Every pixel takes its colour from the point 5% nearer the screen centre.
void FillZoomWarp() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const int i = y * ScreenWidth + x;
      const int sx = 256 + static_cast<int>((x - 256) * 0.95);
      const int sy = 192 + static_cast<int>((y - 192) * 0.95);
      WarpTargets[i] = i;
      WarpSources[i] = sy * ScreenWidth + sx;
    }
  }
  MarkWarpTablesChanged();
  PrepareWarpTables();  // as the loading sequence does
}

void PrepareContent() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  InitGlobals();
  RandomSeed = 0;
  InitScene5();
  FillNoise(ReflectionMap, 1);
  FillNoise(Scene0Picture, 2);
  FillNoise(Scene0Here, 3, 64);
  FillNoise(Scene1Logo, 4, 64);
  FillNoise(Scene4Frames, 5);
  FillNoise(Scene5Back, 6);
  FillNoise(Scene3Sub, 7, 32);
  FillNoise(Scene5List, 8, 48);
  BuildSphere(Scene1Mesh, 20);  // 120 view units at scale 6: about 300 pixels across
  FillZoomWarp();
}

template <typename Render>
void RunScene(benchmark::State& State, Render Frame) {
  PrepareContent();
  const auto t = static_cast<std::int32_t>(State.range(0));
  for (auto _ : State) {
    Frame(t);
    benchmark::ClobberMemory();
  }
}

void BM_RenderScene0(benchmark::State& s) {
  RunScene(s, RenderScene0);
}
void BM_RenderScene0Reference(benchmark::State& s) {
  RunScene(s, RenderScene0Reference);
}
void BM_RenderScene1(benchmark::State& s) {
  RunScene(s, RenderScene1);
}
void BM_RenderScene1Reference(benchmark::State& s) {
  RunScene(s, RenderScene1Reference);
}
void BM_RenderScene4(benchmark::State& s) {
  RunScene(s, RenderScene4);
}
void BM_RenderScene4Reference(benchmark::State& s) {
  RunScene(s, RenderScene4Reference);
}
void BM_RenderScene5(benchmark::State& s) {
  RunScene(s, RenderScene5);
}
void BM_RenderScene5Reference(benchmark::State& s) {
  RunScene(s, RenderScene5Reference);
}

// The mesh draw of scene 1 alone (with the depth clear it needs each frame).
template <typename Draw>
void RunMeshDraw(benchmark::State& State, Draw DrawMesh) {
  PrepareContent();
  ProjectionDistance = -330.0f;
  SetObjectMatrix(0.5f, 0.3f, 0.2f, 6.0f, 6.0f, 6.0f);
  TransformMesh(Scene1Mesh);
  for (auto _ : State) {
    ClearDepth(0.0f);
    DrawMesh(Scene1Mesh);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * (Scene1Mesh.LastFace + 1));
}

void BM_DrawEnvMesh(benchmark::State& s) {
  RunMeshDraw(s, DrawEnvMesh);
}
void BM_DrawEnvMeshReference(benchmark::State& s) {
  RunMeshDraw(s, DrawEnvMeshReference);
}

BENCHMARK(BM_RenderScene0)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene0Reference)->Arg(2000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene1)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene1Reference)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene4)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene4Reference)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene5)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScene5Reference)->Arg(5000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawEnvMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawEnvMeshReference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brommel
