// Time of one full-frame call of each frame filter, on a noisy frame: the
// plain reference loop and the fast version at each vector width. WarpBlend
// runs on four tables: short local displacements like the scenes' ripples,
// a pull from one row below (no entry reads another's target), one where
// every entry reads the one before it, the window walk's worst case, and the
// content pack's own (where its target has written it); each walked in
// windows as it stands and through the plan of PrepareWarpTables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "effects/filters.h"
#include "effects/filters_reference.h"
#include "formats/path_files.h"
#include "state/frame.h"
#include "state/simd_level.h"
#include "state/warp.h"

namespace brommel {
namespace {

void FillNoise() {
  std::mt19937 random(1);
  for (Pixel& p : FrameBuffer) p = random() & 0x00FFFFFF;
}

// Every pixel takes its colour from a neighbour up to 4 pixels away, the
// offsets varying across the frame, walked in pixel order.
bool FillRippleWarp() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const int i = y * ScreenWidth + x;
      const int sx = std::clamp(x + (y * 7) % 9 - 4, 0, ScreenWidth - 1);
      const int sy = std::clamp(y + (x * 5) % 9 - 4, 0, ScreenHeight - 1);
      WarpTargets[i] = i;
      WarpSources[i] = sy * ScreenWidth + sx;
    }
  }
  MarkWarpTablesChanged();
  return true;
}

// Every pixel takes its colour from the row below, up to 3 pixels aside.
bool FillPullUpWarp() {
  for (int i = 0; i < WarpTableSize; ++i) {
    WarpTargets[i] = i;
    WarpSources[i] = std::min(i + ScreenWidth + i % 7 - 3, ScreenPixels - 1);
  }
  MarkWarpTablesChanged();
  return true;
}

// Every pixel takes its left neighbour's colour, just blended: one chain.
bool FillChainWarp() {
  for (int i = 0; i < WarpTableSize; ++i) {
    WarpTargets[i] = i;
    WarpSources[i] = std::max(i - 1, 0);
  }
  MarkWarpTablesChanged();
  return true;
}

// The content pack's warp field, false when the pack is not there.
bool LoadContentPackWarp() {
#ifdef BROMMEL_CONTENT_DATA_DIR
  const std::string file = std::string(BROMMEL_CONTENT_DATA_DIR) + "/weight.dat";
  if (!std::filesystem::is_regular_file(file)) return false;
  LoadWeights(file);
  return true;
#else
  return false;
#endif
}

// The implementations a benchmark can time; the argument of each benchmark.
enum Version { Reference, FastSse2, FastAvx2 };

// Runs Fast at the width the benchmark argument names, or Plain.
template <typename Filter, typename ReferenceFilter>
void RunFrameFilter(benchmark::State& State, Filter Fast, ReferenceFilter Plain) {
  const auto version = static_cast<Version>(State.range(0));
  if (!SelectSimdLevel(version == FastAvx2 ? SimdLevel::Avx2 : SimdLevel::Sse2)) {
    State.SkipWithError("no AVX2 on this processor");
    return;
  }
  FillNoise();
  for (auto _ : State) {
    if (version == Reference) {
      Plain();
    } else {
      Fast();
    }
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * ScreenPixels);
  State.SetLabel(version == Reference ? "reference" : version == FastSse2 ? "SSE2" : "AVX2");
  SelectSimdLevel(HighestSimdLevel());
}

void BM_FillFrame(benchmark::State& s) {
  RunFrameFilter(
      s, [] { FillFrame(0x00102030); }, [] { reference::FillFrame(0x00102030); });
}
void BM_FadeFrame(benchmark::State& s) {
  RunFrameFilter(
      s, [] { FadeFrame(250); }, [] { reference::FadeFrame(250); });
}
void BM_BrightenFrame(benchmark::State& s) {
  RunFrameFilter(
      s, [] { BrightenFrame(0x00010101); }, [] { reference::BrightenFrame(0x00010101); });
}
void BM_SmearRight(benchmark::State& s) {
  RunFrameFilter(
      s, [] { SmearRight(233); }, [] { reference::SmearRight(233); });
}
void BM_SmearBoth(benchmark::State& s) {
  RunFrameFilter(
      s, [] { SmearBoth(200); }, [] { reference::SmearBoth(200); });
}
void BM_SoftenFrame(benchmark::State& s) {
  RunFrameFilter(
      s, [] { SoftenFrame(); }, [] { reference::SoftenFrame(); });
}

template <bool (*FillTable)(), bool Planned>
void BM_WarpBlend(benchmark::State& s) {
  if (!FillTable()) {
    s.SkipWithError("no content pack");
    return;
  }
  if (Planned) PrepareWarpTables();
  RunFrameFilter(
      s, [] { WarpBlend(245); }, [] { reference::WarpBlend(245); });
}

#define BROMMEL_FILTER_BENCHMARK(...) \
  BENCHMARK(__VA_ARGS__)              \
      ->Arg(Reference)                \
      ->Arg(FastSse2)                 \
      ->Arg(FastAvx2)                 \
      ->Unit(benchmark::kMicrosecond)

BROMMEL_FILTER_BENCHMARK(BM_FillFrame);
BROMMEL_FILTER_BENCHMARK(BM_FadeFrame);
BROMMEL_FILTER_BENCHMARK(BM_BrightenFrame);
BROMMEL_FILTER_BENCHMARK(BM_SmearRight);
BROMMEL_FILTER_BENCHMARK(BM_SmearBoth);
BROMMEL_FILTER_BENCHMARK(BM_SoftenFrame);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillRippleWarp, false>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillRippleWarp, true>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillPullUpWarp, false>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillPullUpWarp, true>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillChainWarp, false>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<FillChainWarp, true>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<LoadContentPackWarp, false>);
BROMMEL_FILTER_BENCHMARK(BM_WarpBlend<LoadContentPackWarp, true>);

// The analysis itself, run once after loading.
void BM_PrepareWarpTables(benchmark::State& s) {
  if (!LoadContentPackWarp()) {
    s.SkipWithError("no content pack");
    return;
  }
  for (auto _ : s) PrepareWarpTables();
}
BENCHMARK(BM_PrepareWarpTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brommel
