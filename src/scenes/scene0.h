// Scene 0: a picture rippling under a sine warp, a sweeping band of light, a
// caption and a closing fade. Every frame is drawn from scratch into
// FrameBuffer from the scene-local time T in milliseconds (0..9686).
#pragma once

#include <cstdint>

#include "state/extended.h"

namespace brommel {

void RenderScene0(std::int32_t T);
// The same frame from the plain per-pixel steps, kept to check and time the
// fast ones against.
void RenderScene0Reference(std::int32_t T);

// The steps and per-frame values RenderScene0 is built from.
std::uint8_t FadeLevel(std::int32_t T);  // |nearest(255 sin(pi T / 9687))|, low 8 bits
std::int32_t BarX(std::int32_t T);       // centre column of the light band
// nearest(8 sin(Angle) + Base), halves to even, with the 80-bit sine: how
// the warp rounds its source coordinates.
std::int32_t DisplacedCoordinateReference(Extended Angle, std::int32_t Base);
// Rows 102..281, columns 12..499 := Scene0Picture under the sine warp. The
// fast form takes the sines from tables by angle addition and falls back on
// the 80-bit sine for values near a rounding boundary; the reference
// evaluates every sine in 80 bits. Both give the same frame.
void CopyWarpedPicture(std::int32_t T);
void CopyWarpedPictureReference(std::int32_t T);
// The fast form with the 80-bit sine taken for every value within Margin of
// a rounding boundary; any Margin from 2^-47 up to 0.5 gives the same frame
// (CopyWarpedPicture uses 2^-32). It uses AVX2 at that level and above,
// SSE2 below, and takes one column at a time in builds without SSE2.
void CopyWarpedPictureGuarded(std::int32_t T, double Margin);
// The column pass: columns within 62 of BarX smeared (SmearColumn with
// Spread 4|x - BarX|), all others darkened (DarkenColumn). The fast form
// works on several columns at once; the reference column by column.
void StreakAndDarkenColumns(std::int32_t BarX);
void StreakAndDarkenColumnsReference(std::int32_t BarX);
// Vertical smear of column X in rows 40..343 with weight (Spread + 255) div 2.
void SmearColumn(std::int32_t X, std::int32_t Spread);
// Colour bytes of column X in rows 40..343 divided by 8.
void DarkenColumn(std::int32_t X);

}  // namespace brommel
