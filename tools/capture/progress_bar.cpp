// Redraws the progress line in place with a carriage return.
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace brommel::capture {

namespace {

constexpr int BarWidth = 30;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

std::string ClockText(double Seconds) {
  // Rounds to the nearest second: 3725.4 becomes 3725 and prints as 1:02:05.
  const long total = static_cast<long>(Seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace

// Setting lastDraw_ one interval back lets the first Update draw at once.
ProgressBar::ProgressBar(std::int64_t Total, bool Enabled)
    : total_(Total),
      enabled_(Enabled && isatty(STDERR_FILENO)),
      start_(Clock::now()),
      lastDraw_(start_ - RedrawInterval) {}

void ProgressBar::Update(std::int64_t Done) {
  // Stored before the early returns, so Finish shows the true count even when the last updates
  // were not drawn.
  done_ = Done;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ < RedrawInterval) return;
  lastDraw_ = now;
  Draw(Done);
}

void ProgressBar::Finish() {
  if (!enabled_) return;
  Draw(done_);
  std::fputc('\n', stderr);
}

void ProgressBar::Draw(std::int64_t Done) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(Done) / seconds : 0.0;
  // Multiplying first keeps the fraction: 45 of 120 frames fill 45 * 30 / 120 = 11 cells. Done
  // must not exceed total_, or the count of dots below turns negative.
  const int filled = total_ > 0 ? static_cast<int>(Done * BarWidth / total_) : BarWidth;
  const std::string bar = std::string(filled, '#') + std::string(BarWidth - filled, '.');
  // 100 of 400 frames in 20 s is 5 per second, leaving 300 / 5 = 60 s.
  const std::string left =
      rate > 0 ? ClockText(static_cast<double>(total_ - Done) / rate) : "--:--:--";
  std::fprintf(stderr, "\r[%s] %lld/%lld frames  %.1f fps  %s left ", bar.c_str(),
               static_cast<long long>(Done), static_cast<long long>(total_), rate, left.c_str());
  std::fflush(stderr);
}

}  // namespace brommel::capture
