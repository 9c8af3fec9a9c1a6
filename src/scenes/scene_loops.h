// The 128-bit forms of the small pixel loops of scenes 4 and 5
// (scenes_sse2.cpp), built where SSE2 is (Sse2Built). The scenes name them
// under `if constexpr (Sse2Built)`; builds without SSE2 take each scene's
// plain loop, which gives the same pixels.
#pragma once

#include <cstdint>
#include <span>

#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::sse2 {

// Scene 4's cross-fade of From into To with Weight (0..256), four pixels at
// a time, into rows 0..383, columns 216..511 of FrameBuffer: each colour
// byte := (b * Weight + a * (256 - Weight)) >> 8, top byte 0.
void CrossFade(std::span<const Pixel, Scene4FramePixels> From,
               std::span<const Pixel, Scene4FramePixels> To, std::uint32_t Weight);

// Scene 5's cut-out: Scene3Sub subtracted from the whole frame with per-byte
// saturation, four pixels at a time.
void SubtractOverlay();

// One row of scene 5's list: Frame[x] := Colour where List[x] is not 0,
// four pixels at a time.
void DrawListRow(std::span<const Pixel, Scene5ListWidth> List,
                 std::span<Pixel, Scene5ListWidth> Frame, Pixel Colour);

}  // namespace brommel::sse2
