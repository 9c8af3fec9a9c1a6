// Scene 0: a picture rippling under a sine warp, a sweeping band of light, a
// caption and a closing fade. Every frame is drawn from scratch into
// FrameBuffer from the scene-local time T in milliseconds (0..9686).
#pragma once

#include <cstdint>

namespace brommel {

void RenderScene0(std::int32_t T);

// The steps and per-frame values RenderScene0 is built from.
std::uint8_t FadeLevel(std::int32_t T);  // |nearest(255 sin(pi T / 9687))|, low 8 bits
std::int32_t BarX(std::int32_t T);       // centre column of the light band
// nearest(8 sin(Angle) + Base), halves to even, as the warp rounds its source
// coordinates: the reference with the 80-bit sine, and the fast form that
// gives the same result from the double sine, falling back on the reference
// for angles beyond 1024 and values within 1e-9 of a rounding boundary.
std::int32_t DisplacedCoordinateReference(long double Angle, std::int32_t Base);
std::int32_t DisplacedCoordinate(long double Angle, std::int32_t Base);
// Rows 102..281, columns 12..499 := Scene0Picture under the sine warp.
void CopyWarpedPicture(std::int32_t T);
// Vertical smear of column X in rows 40..343 with weight (Spread + 255) div 2.
void SmearColumn(std::int32_t X, std::int32_t Spread);
// Colour bytes of column X in rows 40..343 divided by 8.
void DarkenColumn(std::int32_t X);

}  // namespace brommel
