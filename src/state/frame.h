// Screen-sized buffers: the frame being drawn, the picture decoding area and
// the two depth buffers. Pixels are 32-bit words 0x00RRGGBB (memory order B, G,
// R, top byte); pixel (x, y) of a buffer with pitch P is element y*P + x.
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

using Pixel = std::uint32_t;

constexpr int ScreenWidth = 512;
constexpr int ScreenHeight = 384;
constexpr int ScreenPixels = ScreenWidth * ScreenHeight;  // 196608

// Every picture is decoded here first; 1281 is the largest width and height
// a picture may have.
constexpr int StagingSize = 1281;
constexpr int StagingPixels = StagingSize * StagingSize;

using FramePixels = std::array<Pixel, ScreenPixels>;
using DepthValues = std::array<float, ScreenPixels>;

extern FramePixels FrameBuffer;                    // pitch 512
extern std::array<Pixel, StagingPixels> StagingImage;  // pitch 1281

// Depth of the environment-mapped mesh: smaller is nearer.
extern DepthValues DepthBuffer;
// 1/z of the nearest textured-triangle pixel: larger is nearer.
extern DepthValues InvDepthBuffer;

}  // namespace brommel
