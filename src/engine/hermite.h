// Cubic Hermite interpolation and the camera path sampler: every path is
// flown once over PathDuration ms in equal segments, with forward-difference
// tangents. The sampler never divides by zero or reads past the key array.
#pragma once

#include <cstdint>

#include "state/camera_path.h"

namespace brommel {

constexpr std::int32_t PathDuration = 19374;

float Hermite(float P0, float P1, float T0, float T1, float t);

// Returns X, Y, Z, AngleX, AngleY, AngleZ for scene-local time Tau (0..19373).
CameraKey SampleCameraPath(const CameraPath& Path, std::int32_t Tau);

}  // namespace brommel
