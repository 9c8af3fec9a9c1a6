// Keeps the chosen SIMD level; the processor is probed once (by the probe
// file CMake picks for the target).
#include "state/simd_level.h"

#include <cstdlib>

namespace brommel {

namespace detail {
std::atomic<int> ChosenLevel{UnchosenLevel};

SimdLevel ChooseHighestLevel() {
  const SimdLevel highest = HighestSimdLevel();
  int expected = UnchosenLevel;
  ChosenLevel.compare_exchange_strong(expected, static_cast<int>(highest),
                                      std::memory_order_relaxed);
  return static_cast<SimdLevel>(ChosenLevel.load(std::memory_order_relaxed));
}
}  // namespace detail

namespace {

// The lowest level is named for what it runs: the 128-bit SSE2 paths where
// they are built, the plain paths alone where they are not.
constexpr const char* LevelNames[SimdLevelCount] = {Sse2Built ? "sse2" : "plain", "avx2", "avx512"};

}  // namespace

SimdLevel HighestSimdLevel() {
  static const SimdLevel highest = detail::ProbeProcessor();
  return highest;
}

const char* SimdLevelName(SimdLevel Level) {
  return LevelNames[static_cast<int>(Level)];
}

std::optional<SimdLevel> ParseSimdLevel(std::string_view Name) {
  for (int i = 0; i < SimdLevelCount; ++i) {
    if (Name == LevelNames[i]) return static_cast<SimdLevel>(i);
  }
  return std::nullopt;
}

std::string SimdLevelChoices() {
  return std::string(LevelNames[0]) + ", " + LevelNames[1] + " or " + LevelNames[2];
}

bool SelectSimdLevel(SimdLevel Level) {
  if (static_cast<int>(Level) > static_cast<int>(HighestSimdLevel())) return false;
  detail::ChosenLevel.store(static_cast<int>(Level), std::memory_order_relaxed);
  return true;
}

std::string SelectSimdLevelByName(std::string_view Name) {
  const std::optional<SimdLevel> level = ParseSimdLevel(Name);
  if (!level) {
    return "unknown SIMD level '" + std::string(Name) + "' (choose " + SimdLevelChoices() + ")";
  }
  // Builds without x86-64's wider forms hold the lowest level alone,
  // whatever the processor runs.
  if (!WideSimdBuilt && *level != SimdLevel::Sse2) {
    return std::string("this build lacks the SIMD level ") + SimdLevelName(*level) +
           " (it has only " + SimdLevelName(SimdLevel::Sse2) + ")";
  }
  if (!SelectSimdLevel(*level)) {
    return std::string("this processor lacks the SIMD level ") + SimdLevelName(*level) +
           " (the highest it runs is " + SimdLevelName(HighestSimdLevel()) + ")";
  }
  return {};
}

std::string SelectSimdLevelFromEnvironment() {
  const char* name = std::getenv("BROMMEL_SIMD");
  if (name == nullptr || *name == '\0') return {};
  std::string problem = SelectSimdLevelByName(name);
  if (!problem.empty()) problem = "BROMMEL_SIMD: " + problem;
  return problem;
}

}  // namespace brommel
