// Time of one full-frame call of each frame filter, on a noisy frame and a
// warp table of short local displacements like the scenes' ripples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "effects/filters.h"
#include "state/frame.h"
#include "state/warp.h"

namespace brommel {
namespace {

void FillNoise() {
  std::mt19937 random(1);
  for (Pixel& p : FrameBuffer) p = random() & 0x00FFFFFF;
}

// Every pixel takes its colour from a neighbour up to 4 pixels away, the
// offsets varying across the frame, walked in pixel order.
void FillRippleWarp() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const int i = y * ScreenWidth + x;
      const int sx = std::clamp(x + (y * 7) % 9 - 4, 0, ScreenWidth - 1);
      const int sy = std::clamp(y + (x * 5) % 9 - 4, 0, ScreenHeight - 1);
      WarpTargets[i] = i;
      WarpSources[i] = sy * ScreenWidth + sx;
    }
  }
}

template <typename Filter>
void RunFrameFilter(benchmark::State& State, Filter Apply) {
  FillNoise();
  for (auto _ : State) {
    Apply();
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * ScreenPixels);
}

void BM_FillFrame(benchmark::State& s) {
  RunFrameFilter(s, [] { FillFrame(0x00102030); });
}
void BM_FadeFrame(benchmark::State& s) {
  RunFrameFilter(s, [] { FadeFrame(250); });
}
void BM_BrightenFrame(benchmark::State& s) {
  RunFrameFilter(s, [] { BrightenFrame(0x00010101); });
}
void BM_SmearRight(benchmark::State& s) {
  RunFrameFilter(s, [] { SmearRight(233); });
}
void BM_SmearBoth(benchmark::State& s) {
  RunFrameFilter(s, [] { SmearBoth(200); });
}
void BM_SoftenFrame(benchmark::State& s) {
  RunFrameFilter(s, [] { SoftenFrame(); });
}
void BM_WarpBlend(benchmark::State& s) {
  FillRippleWarp();
  RunFrameFilter(s, [] { WarpBlend(128); });
}

BENCHMARK(BM_FillFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrightenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmearRight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmearBoth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarpBlend)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brommel
