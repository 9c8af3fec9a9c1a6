// Cubic Hermite interpolation and the camera path sampler. Hermite works in
// extended precision and rounds only its result; the sampler reads keys past
// the array's end as zero keys and never divides by zero.
#include "engine/hermite.h"

#include <algorithm>
#include <array>

#include "state/extended.h"

namespace brommel {
namespace {

// The sampler needs at least two keys (one segment) and reads up to two keys
// past the last one, so a count is taken into 2..998 for the arithmetic.
constexpr std::int32_t MinPathKeys = 2;
constexpr std::int32_t MaxPathKeys = MaxCameraKeys - 2;

// The six channels of a key in the order they are interpolated.
constexpr std::array<float CameraKey::*, 6> Channels = {&CameraKey::X,      &CameraKey::Y,
                                                        &CameraKey::Z,      &CameraKey::AngleX,
                                                        &CameraKey::AngleY, &CameraKey::AngleZ};

constexpr CameraKey ZeroKey{};

// Key Index of Path; indices outside the key array read as the all-zero key
// that unloaded keys hold.
const CameraKey& KeyAt(const CameraPath& Path, std::int64_t Index) {
  if (Index < 0 || Index >= MaxCameraKeys) return ZeroKey;
  return Path.Keys[static_cast<std::size_t>(Index)];
}

float RoundedDifference(float A, float B) {
  return static_cast<float>(static_cast<Extended>(A) - B);
}

}  // namespace

float Hermite(float P0, float P1, float T0, float T1, float t) {
  const Extended T = t;
  const Extended H00 = ((2 * T) * T) * T - (3 * T) * T + 1;
  const Extended H10 = (T * T) * T - (2 * T) * T + T;
  const Extended H01 = -(((2 * T) * T) * T) + (3 * T) * T;
  const Extended H11 = (T * T) * T - T * T;
  return static_cast<float>(P0 * H00 + T0 * H10 + P1 * H01 + T1 * H11);
}

CameraKey SampleCameraPath(const CameraPath& Path, std::int32_t Tau) {
  const std::int32_t Count = std::clamp(Path.Count, MinPathKeys, MaxPathKeys);
  const std::int32_t SegmentLength = PathDuration / (Count - 1);
  const std::int32_t Index = Tau / SegmentLength;
  const std::int32_t Remainder = Tau - Index * SegmentLength;
  const float T = static_cast<float>(static_cast<Extended>(Remainder) / SegmentLength);

  const CameraKey& K0 = KeyAt(Path, Index);
  const CameraKey& K1 = KeyAt(Path, std::int64_t{Index} + 1);
  const CameraKey& K2 = KeyAt(Path, std::int64_t{Index} + 2);
  CameraKey Result{};
  for (float CameraKey::*Channel : Channels) {
    const float T0 = RoundedDifference(K1.*Channel, K0.*Channel);
    const float T1 = RoundedDifference(K2.*Channel, K1.*Channel);
    Result.*Channel = Hermite(K0.*Channel, K1.*Channel, T0, T1, T);
  }
  return Result;
}

}  // namespace brommel
