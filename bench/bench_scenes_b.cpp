// Scenes 2 and 3 per frame on the synthetic data set at full picture size
// (a 32x32-cell landscape of 2048 triangles under a 144-triangle sky), at
// times inside their flights: the cost of the sky, the landscape, the warp
// and the overlays together.
#include <benchmark/benchmark.h>

#include "scenes/scene2.h"
#include "scenes/scene3.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

void LoadSyntheticData() {
  static const bool loaded = [] {
    testing::TempDir dir;
    testing::SyntheticDataOptions options;
    options.FullSizePictures = true;
    options.GridCells = 32;
    testing::WriteSyntheticData(dir.Path(), options);
    InitialiseModules();
    LoadAssets(dir.Path().string());
    return true;
  }();
  (void)loaded;
}

void BM_RenderScene2(benchmark::State& State) {
  LoadSyntheticData();
  const auto time = static_cast<std::int32_t>(State.range(0));
  for (auto _ : State) {
    RenderScene2(time);
    benchmark::ClobberMemory();
  }
}
// Mid-flight; and in the inverted beat.
BENCHMARK(BM_RenderScene2)->Arg(5626)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenderScene3(benchmark::State& State) {
  LoadSyntheticData();
  const auto time = static_cast<std::int32_t>(State.range(0));
  for (auto _ : State) {
    RenderScene3(time);
    benchmark::ClobberMemory();
  }
}
// In the fade-in, mid-flight without fades, and in the warp-out.
BENCHMARK(BM_RenderScene3)->Arg(1000)->Arg(8000)->Arg(18000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brommel
