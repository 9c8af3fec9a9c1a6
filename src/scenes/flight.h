// What the two camera-flight scenes (2 and 3) share: the wrap of the local
// time into the path's span and the drawing of the landscape under the sky
// from one camera key.
#pragma once

#include <cstdint>

#include "state/camera_path.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {

// T reduced into 0..19373 (the length of a flight), so a scene kept drawing
// past its end repeats its flight instead of leaving the camera path.
std::int32_t WrapFlightTime(std::int32_t T);

// Clears InvDepthBuffer to -1, sets Zoom 1 and the sky on, places the camera
// at Camera and draws Model with Texture (sky first) into FrameBuffer.
void DrawFlight(const TriangleList& Model, const ModelTexture& Texture, const CameraKey& Camera);

}  // namespace brommel
