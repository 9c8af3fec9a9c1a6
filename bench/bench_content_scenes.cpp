// One frame of each scene on the content pack, as the whole-demo capture
// draws them: every frame of a 60 fps schedule that falls in the scene's
// interval, in order, each timed alone. Reports the median, 90th percentile
// and slowest frame in milliseconds. cores:1 keeps the engine on one core
// (the figure of record); cores:2 lets it share rows with a second core.
// The goal is a median of at most 1.0 ms per scene on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/rasteriser.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "support/content_dir.h"

namespace brommel {
namespace {

constexpr std::int32_t Fps = 60;
constexpr std::int32_t DemoEnd = 100000;  // the capture's default --until

// Scene-local times of the scene's frames in a 60 fps schedule.
std::vector<std::int32_t> SceneTimes(int Scene) {
  const std::int32_t End = Scene + 1 < 6 ? SceneStart[Scene + 1] : DemoEnd;
  std::vector<std::int32_t> times;
  for (std::int64_t i = 0;; ++i) {
    const auto elapsed = static_cast<std::int32_t>(i * 1000 / Fps);
    if (elapsed > DemoEnd || elapsed >= End) break;
    if (elapsed >= SceneStart[Scene]) times.push_back(elapsed - SceneStart[Scene]);
  }
  return times;
}

double Percentile(std::vector<double> Sorted, double Fraction) {
  const auto index = static_cast<std::size_t>(Fraction * static_cast<double>(Sorted.size() - 1));
  return Sorted[index];
}

void BM_SceneFrame(benchmark::State& State) {
  if (!bench::LoadContentPack(State)) return;
  const int scene = static_cast<int>(State.range(0));
  UseSecondCore(State.range(1) == 2);
  const std::vector<std::int32_t> times = SceneTimes(scene);
  std::vector<double> milliseconds;
  milliseconds.reserve(times.size() * 4);
  std::size_t next = 0;
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    SceneProcedures[scene](times[next]);
    benchmark::ClobberMemory();
    const auto stop = std::chrono::steady_clock::now();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    next = (next + 1) % times.size();
  }
  UseSecondCore(true);
  std::sort(milliseconds.begin(), milliseconds.end());
  State.counters["median_ms"] = Percentile(milliseconds, 0.5);
  State.counters["p90_ms"] = Percentile(milliseconds, 0.9);
  State.counters["max_ms"] = milliseconds.back();
}

// Each scene once over all of its frames, on one core and on two:
// BM_SceneFrame/scene:N/cores:C.
const bool Registered = [] {
  for (int scene = 0; scene < 6; ++scene) {
    const auto frames = static_cast<benchmark::IterationCount>(SceneTimes(scene).size());
    for (int cores : {1, 2}) {
      benchmark::RegisterBenchmark("BM_SceneFrame", BM_SceneFrame)
          ->Args({scene, cores})
          ->ArgNames({"scene", "cores"})
          ->Iterations(frames)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace brommel
