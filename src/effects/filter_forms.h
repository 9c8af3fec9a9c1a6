// The vector forms of the frame filters, which filters.cpp picks by the
// active SIMD level: the 128-bit forms (filters_sse2.cpp, in builds with
// BROMMEL_SSE2) and the AVX2 ones (filters_avx2.cpp, x86-64 builds, to be
// called only when the processor has AVX2). Callers name them under
// `if constexpr (Sse2Built)` / `(WideSimdBuilt)`, so builds without them
// need no definition. Each gives exactly the bits of its plain loop in
// filters_reference.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "effects/warp_plan.h"
#include "state/frame.h"

namespace brommel {

namespace sse2 {

void FadeFrame(std::uint8_t Level);
void BrightenFrame(std::uint32_t Colour);
void SmearRight(std::uint8_t Amount);
void SmearBoth(std::uint8_t Amount);
void SoftenFrame();
void RunWarpPlan(const WarpPlan& Plan, std::uint32_t Amount);  // Amount 0..256
void AddPictureRow(std::span<Pixel> Target, std::span<const Pixel> Source);
void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added);
void InvertFrame();

}  // namespace sse2

namespace avx2 {

void FadeFrame(std::uint8_t Level);
void BrightenFrame(std::uint32_t Colour);
void SmearRight(std::uint8_t Amount);
void SmearBoth(std::uint8_t Amount);
void SoftenFrame();
void RunWarpPlan(const WarpPlan& Plan, std::uint32_t Amount);  // Amount 0..256
void AddPictureRow(std::span<Pixel> Target, std::span<const Pixel> Source);
void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added);

}  // namespace avx2

}  // namespace brommel
