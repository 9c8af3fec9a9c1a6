// The shared steps of the camera-flight scenes. The overlays skip zero
// pixels, which saturating arithmetic would leave unchanged anyway; the
// picture windows are fixed by the callers and checked once per call.
#include "scenes/flight.h"

#include <stdexcept>

#include "effects/pixel_ops.h"
#include "engine/camera.h"
#include "engine/hermite.h"
#include "engine/rasteriser.h"
#include "state/engine_state.h"

namespace brommel {

namespace {

// Nearer model pixels have larger 1/z; every pixel of a model lies above -1.
constexpr float FarthestInvDepth = -1.0f;
constexpr float FlightZoom = 1.0f;

void CheckWindow(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                 int Top) {
  const bool fits = Width > 0 && Height > 0 && Pitch >= Width && Left >= 0 && Top >= 0 &&
                    Left + Width <= ScreenWidth && Top + Height <= ScreenHeight &&
                    static_cast<std::size_t>(Height - 1) * Pitch + Width <= Picture.size();
  if (!fits) throw std::out_of_range("picture overlay outside its buffers");
}

template <typename Combine>
void CombinePicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                    int Top, Combine combine) {
  CheckWindow(Picture, Width, Height, Pitch, Left, Top);
  for (int y = 0; y < Height; ++y) {
    const Pixel* source = Picture.data() + static_cast<std::size_t>(y) * Pitch;
    Pixel* target = FrameBuffer.data() + (Top + y) * ScreenWidth + Left;
    for (int x = 0; x < Width; ++x) {
      const Pixel p = source[x];
      if (p != 0) target[x] = combine(target[x], p);
    }
  }
}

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

void InvertFrame() {
  for (Pixel& p : FrameBuffer) p ^= 0x00FFFFFFu;
}

void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top) {
  CombinePicture(Picture, Width, Height, Pitch, Left, Top, AddSaturated);
}

void SubtractPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                     int Top) {
  CombinePicture(Picture, Width, Height, Pitch, Left, Top, SubSaturated);
}

}  // namespace brommel
