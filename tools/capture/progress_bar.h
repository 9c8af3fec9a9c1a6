// A one-line progress display on standard error: frames done, frames per
// second and the time left. It draws only while standard error is a terminal
// and not more than ten times a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace brommel::capture {

class ProgressBar {
 public:
  ProgressBar(std::int64_t Total, bool Enabled);
  void Update(std::int64_t Done);
  // Draws the final state and ends the line.
  void Finish();

 private:
  void Draw(std::int64_t Done);

  using Clock = std::chrono::steady_clock;
  std::int64_t total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
  std::int64_t done_ = 0;
};

}  // namespace brommel::capture
