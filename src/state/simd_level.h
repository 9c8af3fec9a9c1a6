// The one place that decides which instruction set the fast paths use. The
// processor is probed once; every fast path asks ActiveSimdLevel() and runs
// its SSE2 form (its plain form in builds without SSE2), its AVX2 form or
// its AVX-512 form. Every level draws the same bits, so the choice changes
// only the speed. It may be changed only between frames, never while a
// frame is being drawn.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace brommel {

// Whether this build holds the 128-bit forms, written with SSE2 intrinsics:
// builds for x86-64 and for WebAssembly do (CMake compiles the files named
// *_sse2 there and sets BROMMEL_SSE2 to 1); builds for other processors, and
// x86-64 builds with BROMMEL_PLAIN_SIMD, take the plain form beside each of
// them instead. Code that calls those forms tests this with `if constexpr`,
// so that other builds name them without needing them.
#ifndef BROMMEL_SSE2
#error "BROMMEL_SSE2 comes from the brommel_core target (CMake)"
#endif
inline constexpr bool Sse2Built = BROMMEL_SSE2 != 0;

// Whether this build holds the AVX2 and AVX-512 forms. Only builds for x86-64
// do: CMake compiles the files named *_avx2, *_avx512 and *_x86 only there
// and sets BROMMEL_WIDE_SIMD to 1. Code that calls those forms tests this
// with `if constexpr` in the same way.
#ifndef BROMMEL_WIDE_SIMD
#error "BROMMEL_WIDE_SIMD comes from the brommel_core target (CMake)"
#endif
inline constexpr bool WideSimdBuilt = BROMMEL_WIDE_SIMD != 0;
static_assert(Sse2Built || !WideSimdBuilt, "the wider forms build on the 128-bit ones");

// Whether the 128-bit paths are compiled through emscripten's translation of
// SSE2 into WebAssembly. There the conversions to the nearest integer become
// calls of lrint; WebAssembly's own rounding instruction does them faster
// (see engine/nearest_sse2.h).
#if defined(__wasm__)
inline constexpr bool Sse2Translated = true;
#else
inline constexpr bool Sse2Translated = false;
#endif

// Each level includes the ones below it.
//   Sse2:   the lowest level, which every build has: x86-64's baseline, the
//           plain paths and the 128-bit ones (in WebAssembly the only level,
//           its 128-bit paths compiled through emscripten's translation of
//           SSE2). In builds without the 128-bit forms it is the only level
//           and holds the plain paths alone; it is named "plain" there.
//   Avx2:   AVX2 with FMA, plus PCLMUL and SSE4.1 (every processor with AVX2
//           has them): 256-bit paths.
//   Avx512: Avx2 plus AVX-512 F, VL, DQ and BW: 512-bit paths.
enum class SimdLevel : int { Sse2 = 0, Avx2 = 1, Avx512 = 2 };
constexpr int SimdLevelCount = 3;

// The highest level this processor runs (probed once).
SimdLevel HighestSimdLevel();

// "sse2" ("plain" in builds without the 128-bit forms), "avx2", "avx512".
const char* SimdLevelName(SimdLevel Level);
std::optional<SimdLevel> ParseSimdLevel(std::string_view Name);
// The names ParseSimdLevel knows, for messages: "sse2, avx2 or avx512".
std::string SimdLevelChoices();

// Makes Level the active one. False, changing nothing, when the processor
// lacks it.
bool SelectSimdLevel(SimdLevel Level);

// Applies a request by name, as given in BROMMEL_SIMD or on a command line.
// Returns an empty string when it is applied, else a message saying why not
// (an unknown name, or a level this processor or this build lacks).
std::string SelectSimdLevelByName(std::string_view Name);

// Applies BROMMEL_SIMD when it is set (see SelectSimdLevelByName).
std::string SelectSimdLevelFromEnvironment();

namespace detail {
// The processor's highest level (simd_probe_x86.cpp, simd_probe_plain.cpp).
SimdLevel ProbeProcessor();
constexpr int UnchosenLevel = -1;
extern std::atomic<int> ChosenLevel;
SimdLevel ChooseHighestLevel();
}  // namespace detail

// The level the fast paths use: the highest one until another is selected.
inline SimdLevel ActiveSimdLevel() {
  const int level = detail::ChosenLevel.load(std::memory_order_relaxed);
  return level != detail::UnchosenLevel ? static_cast<SimdLevel>(level)
                                        : detail::ChooseHighestLevel();
}

inline bool SimdAtLeast(SimdLevel Level) {
  return static_cast<int>(ActiveSimdLevel()) >= static_cast<int>(Level);
}

}  // namespace brommel
