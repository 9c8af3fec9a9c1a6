// Time of the loading sequence without the hold (LoadAssets: every picture,
// model, path and the warp table, with the progress displays), and of each
// kind of reader on its largest file. Runs on the content pack when it is
// there (the BROMMEL_DATA environment variable, else <build>/data) and on the
// full-size synthetic data set: 1280x1280 pictures, 11858-triangle landscapes
// and maps, the 5000-face mesh and the 196608-line warp table. The goal for
// LoadAssets is at most 0.5 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/mesh_file.h"
#include "formats/path_files.h"
#include "formats/png_import.h"
#include "formats/triangle_files.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "state/mesh.h"
#include "state/triangles.h"
#include "support/content_dir.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

// The full-size synthetic data set, written once per run.
std::string SyntheticDir() {
  static const testing::TempDir dir;
  static const bool written = [] {
    testing::WriteSyntheticData(dir.Path(), testing::FullSizeSyntheticDataOptions());
    return true;
  }();
  (void)written;
  return dir.Path().string();
}

enum DataSet { Content, Synthetic };

std::string DataDir(benchmark::State& State, DataSet Set) {
  if (Set == Content) {
    const std::string dir = bench::ContentDir();
    if (dir.empty()) State.SkipWithError("no content pack (set BROMMEL_DATA or build it)");
    return dir;
  }
  return SyntheticDir();
}

// Each benchmark on both data sets: BM_Name/content and BM_Name/synthetic.
#define BENCHMARK_DATA_SETS(Function)                                           \
  BENCHMARK_CAPTURE(Function, content, Content)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(Function, synthetic, Synthetic)->Unit(benchmark::kMillisecond)

void BM_LoadAssets(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  InitialiseModules();
  for (auto _ : State) {
    LoadAssets(dir);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadAssets);

// A 1280x1280 texture: decoding and packing into StagingImage.
void BM_LoadPngTexture(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  for (auto _ : State) {
    LoadPng(dir + "/scene3_totalmap.png");
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadPngTexture);

void BM_LoadRaw(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  for (auto _ : State) {
    LoadRaw(Scene3Model, dir + "/scene3_canava.raw");
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadRaw);

void BM_LoadMap(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  LoadRaw(Scene3Model, dir + "/scene3_canava.raw");
  for (auto _ : State) {
    LoadMap(Scene3Model, dir + "/scene3.map");
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadMap);

void BM_LoadMesh(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  for (auto _ : State) {
    LoadMesh(Scene1Mesh, dir + "/scene1_cutsphere.mesh", 0.5f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadMesh);

void BM_LoadObject(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  for (auto _ : State) {
    LoadObject(SkyList, dir + "/sky.object", 100.0f);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadObject);

void BM_LoadWeights(benchmark::State& State, DataSet Set) {
  const std::string dir = DataDir(State, Set);
  if (dir.empty()) return;
  for (auto _ : State) {
    LoadWeights(dir + "/weight.dat");
    benchmark::ClobberMemory();
  }
}
BENCHMARK_DATA_SETS(BM_LoadWeights);

}  // namespace
}  // namespace brommel
