// brommel-scene-times: the figures of the performance table. Loads the data
// set (timing the loading sequence without the hold), then draws every frame
// of a 60 fps schedule scene by scene, each frame timed alone, and prints per
// scene the median, 90th percentile and slowest frame in milliseconds. It
// uses only the start-up, loading and scene table of the library, so the
// same source also builds against earlier revisions for the "before" column.
// Run it under `taskset -c 0` for the one-core figures.
//
// Usage: brommel-scene-times DATA_DIR
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "shell/loading.h"
#include "shell/startup.h"
#include "shell/timeline.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t Fps = 60;
constexpr std::int32_t DemoEnd = 100000;  // the capture's default --until
constexpr int Scenes = 6;

double Milliseconds(Clock::duration Span) {
  return std::chrono::duration<double, std::milli>(Span).count();
}

double Percentile(const std::vector<double>& Sorted, double Fraction) {
  return Sorted[static_cast<std::size_t>(Fraction * static_cast<double>(Sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brommel;
  if (argc != 2) {
    std::fputs("Usage: brommel-scene-times DATA_DIR\n", stderr);
    return 2;
  }
  try {
    InitialiseModules();
    const auto loadStart = Clock::now();
    LoadAssets(argv[1]);
    std::printf("loading %.1f ms\n", Milliseconds(Clock::now() - loadStart));
    for (int scene = 0; scene < Scenes; ++scene) {
      const std::int32_t end = scene + 1 < Scenes ? SceneStart[scene + 1] : DemoEnd + 1;
      std::vector<double> times;
      for (std::int64_t i = 0;; ++i) {
        const auto elapsed = static_cast<std::int32_t>(i * 1000 / Fps);
        if (elapsed >= end) break;
        if (elapsed < SceneStart[scene]) continue;
        const auto start = Clock::now();
        SceneProcedures[scene](elapsed - SceneStart[scene]);
        times.push_back(Milliseconds(Clock::now() - start));
      }
      std::sort(times.begin(), times.end());
      std::printf("scene %d frames %zu median %.3f p90 %.3f max %.3f ms\n", scene, times.size(),
                  Percentile(times, 0.5), Percentile(times, 0.9), times.back());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brommel-scene-times: %s\n", e.what());
    return 1;
  }
  return 0;
}
