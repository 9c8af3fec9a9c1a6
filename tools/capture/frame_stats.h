// Per-frame measurements for --stats: the wall-clock and processor time one
// frame takes (drawing and writing its outputs), the memory the process
// holds after it and the scenes that drew it, printed as one line per frame
// on standard error.
#pragma once

#include <cstdint>
#include <ctime>

namespace brommel::capture {

class FrameStats {
 public:
  void StartFrame();
  // Prints "stats <index> <elapsed> <wall us> <cpu us> <rss KiB> <scenes>",
  // the scenes being the digits of those whose SceneActive flag is set.
  void EndFrame(std::int64_t Index, std::int32_t Elapsed);

 private:
  timespec wallStart_{};
  timespec cpuStart_{};
};

}  // namespace brommel::capture
