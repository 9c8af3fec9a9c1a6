// Camera paths: up to 1000 keys of position and three angles. Keys from Count
// on stay all zero; the sampler reads up to two keys past the last loaded one
// and relies on that.
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

constexpr int MaxCameraKeys = 1000;

struct CameraKey {
  float X, Y, Z;                  // position, in triangle-file units
  float AngleX, AngleY, AngleZ;  // radians, in SetCamera's order
};

struct CameraPath {
  std::int32_t Count;
  std::array<CameraKey, MaxCameraKeys> Keys;
};

extern CameraPath Scene2Path;
extern CameraPath Scene3Path;

}  // namespace brommel
