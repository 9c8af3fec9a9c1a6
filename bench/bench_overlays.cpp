// Time of the flight scenes' picture overlays on a noisy frame: scene 3's
// two full-screen pictures (subtracted, then added) and scene 2's right
// strip, pixel by pixel as the reference does and with whole vectors at
// each width.
#include <benchmark/benchmark.h>

#include <random>

#include "effects/filters.h"
#include "effects/filters_reference.h"
#include "state/frame.h"
#include "state/simd_level.h"

namespace brommel {
namespace {

FramePixels Cut, Added;
constexpr int StripWidth = 128;

void FillNoise() {
  std::mt19937 random(3);
  for (Pixel& p : FrameBuffer) p = random();
  for (Pixel& p : Cut) p = random() % 4 == 0 ? 0 : random();
  for (Pixel& p : Added) p = random() % 4 == 0 ? 0 : random();
}

// range(0): 0 reference, 1 SSE2, 2 AVX2 (where the processor has it).
bool SelectForm(benchmark::State& State) {
  if (!SelectSimdLevel(State.range(0) == 2 ? SimdLevel::Avx2 : SimdLevel::Sse2)) {
    State.SkipWithError("no AVX2");
    return false;
  }
  FillNoise();
  return true;
}

void BM_SubtractThenAddPictures(benchmark::State& State) {
  if (!SelectForm(State)) return;
  for (auto _ : State) {
    if (State.range(0) == 0) {
      reference::SubtractPicture(Cut, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
      reference::AddPicture(Added, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
    } else {
      SubtractThenAddPictures(Cut, Added);
    }
    benchmark::ClobberMemory();
  }
  SelectSimdLevel(HighestSimdLevel());
}
BENCHMARK(BM_SubtractThenAddPictures)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_AddStrip(benchmark::State& State) {
  if (!SelectForm(State)) return;
  for (auto _ : State) {
    if (State.range(0) == 0) {
      reference::AddPicture(Added, StripWidth, ScreenHeight, StripWidth, ScreenWidth - StripWidth,
                            0);
    } else {
      AddPicture(Added, StripWidth, ScreenHeight, StripWidth, ScreenWidth - StripWidth, 0);
    }
    benchmark::ClobberMemory();
  }
  SelectSimdLevel(HighestSimdLevel());
}
BENCHMARK(BM_AddStrip)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brommel
