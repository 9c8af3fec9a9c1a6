// Frame times from the monotonic and the process CPU clocks; the resident
// memory from /proc/self/statm (0 where it cannot be read).
#include "frame_stats.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "state/run_state.h"

namespace brommel::capture {

namespace {

std::int64_t MicrosecondsBetween(const timespec& From, const timespec& To) {
  return (static_cast<std::int64_t>(To.tv_sec) - From.tv_sec) * 1000000 +
         (To.tv_nsec - From.tv_nsec) / 1000;
}

// Resident set size in KiB: the second field of /proc/self/statm, in pages.
long ResidentKib() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long size = 0;
  long resident = 0;
  const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
  std::fclose(statm);
  return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace

void FrameStats::StartFrame() {
  clock_gettime(CLOCK_MONOTONIC, &wallStart_);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart_);
}

void FrameStats::EndFrame(std::int64_t Index, std::int32_t Elapsed) {
  timespec wall{};
  timespec cpu{};
  clock_gettime(CLOCK_MONOTONIC, &wall);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  // Render draws exactly the scenes whose flag is set once it has switched.
  char scenes[SceneCount + 1] = {};
  int drawn = 0;
  for (int k = 0; k < SceneCount; ++k) {
    if (SceneActive[k]) scenes[drawn++] = static_cast<char>('0' + k);
  }
  if (drawn == 0) scenes[0] = '-';
  std::fprintf(stderr, "stats %" PRId64 " %" PRId32 " %" PRId64 " %" PRId64 " %ld %s\n", Index,
               Elapsed, MicrosecondsBetween(wallStart_, wall), MicrosecondsBetween(cpuStart_, cpu),
               ResidentKib(), scenes);
}

}  // namespace brommel::capture
