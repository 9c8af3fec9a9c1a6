// The shared steps of the camera-flight scenes: the wrap of the local time
// into a flight, and the landscape drawn under the sky from one camera key.
#include "scenes/flight.h"

#include "engine/camera.h"
#include "engine/hermite.h"
#include "engine/rasteriser.h"
#include "state/engine_state.h"

namespace brommel {

namespace {

// Nearer model pixels have larger 1/z; every pixel of a model lies above -1.
constexpr float FarthestInvDepth = -1.0f;
constexpr float FlightZoom = 1.0f;

}  // namespace

std::int32_t WrapFlightTime(std::int32_t T) {
  const std::int32_t wrapped = T % PathDuration;
  return wrapped < 0 ? wrapped + PathDuration : wrapped;
}

void DrawFlight(const TriangleList& Model, const ModelTexture& Texture, const CameraKey& Camera) {
  InvDepthBuffer.fill(FarthestInvDepth);
  Zoom = FlightZoom;
  SkyEnabled = true;
  SetCamera(Camera.X, Camera.Y, Camera.Z, Camera.AngleX, Camera.AngleY, Camera.AngleZ);
  TransformTriangles(Model);
  DrawTriangles(Model, Texture);
}

}  // namespace brommel
