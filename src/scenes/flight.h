// What the two camera-flight scenes (2 and 3) share: the wrap of the local
// time into the path's span, the drawing of the landscape under the sky from
// one camera key, and the saturating overlays of pictures whose zero pixels
// leave the frame alone.
#pragma once

#include <cstdint>
#include <span>

#include "state/camera_path.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {

// T reduced into 0..19373 (the length of a flight), so a scene kept drawing
// past its end repeats its flight instead of leaving the camera path.
std::int32_t WrapFlightTime(std::int32_t T);

// Clears InvDepthBuffer to -1, sets Zoom 1 and the sky on, places the camera
// at Camera and draws Model with Texture (sky first) into FrameBuffer.
void DrawFlight(const TriangleList& Model, const ModelTexture& Texture, const CameraKey& Camera);

// Inverts the colour bytes of every FrameBuffer pixel; the top byte stays.
void InvertFrame();
void InvertFrameReference();

// For each pixel p of the Width x Height picture (row pitch Pitch) that is not
// 0, the FrameBuffer pixel at (Left + x, Top + y) := AddSaturated(it, p), or
// SubSaturated(it, p). The picture must lie inside the screen. These run
// whole vectors of pixels (a zero pixel changes nothing under either
// operation); the Reference forms go pixel by pixel and give the same frame.
void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top);
void SubtractPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                     int Top);
void AddPictureReference(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                         int Top);
void SubtractPictureReference(std::span<const Pixel> Picture, int Width, int Height, int Pitch,
                              int Left, int Top);

// Full-screen Cut subtracted from the whole frame, then full-screen Added
// added, in one pass: each pixel takes the two steps in that order, which is
// what the two whole-frame passes give.
void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added);

}  // namespace brommel
