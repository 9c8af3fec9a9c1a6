// Scalars and matrices shared by the two 3D renderers. Start values are set
// by InitGlobals (state/init.h).
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

using Matrix4 = std::array<std::array<float, 4>, 4>;  // row-major

// Camera of the textured-triangle engine (SetCamera writes these).
extern float CameraX, CameraY, CameraZ;
extern float CameraAngleX, CameraAngleY, CameraAngleZ;
extern float Zoom;         // projection zoom, 1.0 at start
extern bool SkyEnabled;    // false at start
extern Matrix4 ViewMatrix;  // camera rotation, upper-left 3x3

// Environment-mapped renderer.
extern float ProjectionDistance;  // -400.0 at start; the eye sits at Z = -ProjectionDistance
extern std::int32_t ScreenCentreX;  // 256 at start
extern std::int32_t ScreenCentreY;  // 192 at start
extern Matrix4 ObjectMatrix;  // rows 0..2: rotation; row 3: scale factors

}  // namespace brommel
