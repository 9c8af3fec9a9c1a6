// Whole-frame filters on FrameBuffer, in place. Several read pixels they have
// already rewritten in the same call, so each one's traversal order is part of
// its result. Arithmetic is exact unsigned integer work with truncating shifts.
#pragma once

#include <cstdint>
#include <span>

#include "state/frame.h"

namespace brommel {

void FillFrame(std::uint32_t Colour);      // every pixel := Colour
void FadeFrame(std::uint8_t Level);        // every byte (top included) := b*Level >> 8
void BrightenFrame(std::uint32_t Colour);  // every pixel := AddSaturated(pixel, Colour)
void SmearRight(std::uint8_t Amount);      // rows, x = 1..511: ((255-A)c + A*left) >> 8
void SmearBoth(std::uint8_t Amount);       // rows: right pass then left pass, weights sum 256
void SoftenFrame();                        // i = 0..196095: (2c + next + below) >> 2
void WarpBlend(std::int32_t Amount);       // table order: t := (A*s + (256-A)*t) >> 8

// Picture overlays. For each pixel p of the Width x Height picture (row pitch
// Pitch) that is not 0, the FrameBuffer pixel at (Left + x, Top + y) :=
// AddSaturated(it, p). The window must lie inside the screen and the picture
// (std::out_of_range otherwise). Whole vectors of pixels are combined: a zero
// picture pixel changes nothing under a saturating add or subtract.
void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top);
// Full-screen Cut subtracted (saturating) from the whole frame, then
// full-screen Added added, in one pass: each pixel takes the two steps in
// that order, which is what two whole-frame passes give.
void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added);
// Inverts the colour bytes of every FrameBuffer pixel; the top byte stays.
void InvertFrame();

// Works out, once, how WarpBlend can run the warp tables as they are now with
// whole vectors, giving the same frame as the walk in table order. Call it
// after the tables are filled (and MarkWarpTablesChanged); until then, and
// after any later change of the tables, WarpBlend takes the plain walk in
// table order, entry by entry.
void PrepareWarpTables();

}  // namespace brommel
