// Plain versions of the frame filters and overlays: one straight loop each,
// in the traversal order that defines the filter's result. The fast versions in
// filters.cpp must match these bit for bit; tests and benchmarks compare them.
// Builds without SSE2 run these loops themselves.
#pragma once

#include <cstdint>
#include <span>

#include "state/frame.h"

namespace brommel::reference {

// Throws std::out_of_range unless the picture window (Width x Height, row
// pitch Pitch, at Left, Top) lies inside the screen and inside Picture: the
// check every form of the overlays makes first.
void CheckOverlayWindow(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                        int Top);

void FillFrame(std::uint32_t Colour);
void FadeFrame(std::uint8_t Level);
void BrightenFrame(std::uint32_t Colour);
void SmearRight(std::uint8_t Amount);
void SmearBoth(std::uint8_t Amount);
void SoftenFrame();
void WarpBlend(std::int32_t Amount);
void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top);
// The saturating subtract of a picture, pixel by pixel, the first half of
// SubtractThenAddPictures.
void SubtractPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                     int Top);
void InvertFrame();

}  // namespace brommel::reference
