// The AVX2 versions of the frame filters, for filters.cpp to choose at run
// time: call them only when the processor has AVX2. Same results as the
// plain loops; WarpBlend here takes an Amount already known to be 0..256.
#pragma once

#include <cstdint>

namespace brommel::avx2 {

void FadeFrame(std::uint8_t Level);
void BrightenFrame(std::uint32_t Colour);
void SmearRight(std::uint8_t Amount);
void SmearBoth(std::uint8_t Amount);
void SoftenFrame();
void WarpBlend(std::uint32_t Amount);

}  // namespace brommel::avx2
