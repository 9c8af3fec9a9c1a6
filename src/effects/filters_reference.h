// Plain versions of the seven frame filters: one straight loop each, in the
// traversal order that defines the filter's result. The fast versions in
// filters.cpp must match these bit for bit; tests and benchmarks compare them.
#pragma once

#include <cstdint>

namespace brommel::reference {

void FillFrame(std::uint32_t Colour);
void FadeFrame(std::uint8_t Level);
void BrightenFrame(std::uint32_t Colour);
void SmearRight(std::uint8_t Amount);
void SmearBoth(std::uint8_t Amount);
void SoftenFrame();
void WarpBlend(std::int32_t Amount);

}  // namespace brommel::reference
