// Projection and filling of the lists TransformTriangles left: the sky first
// (affine, no culling, no depth), then the model (back-face culled,
// perspective-correct, depth-tested on 1/z in InvDepthBuffer). Writes
// FrameBuffer; a triangle with any corner at view depth 4 or less is dropped.
// The functions in namespace reference compute the same bits the plain way;
// the others are the fast versions the scenes call.
#pragma once

#include <array>
#include <cstdint>

#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {

// A projected corner. Coordinates beyond the 32-bit range saturate at its
// ends (a NaN goes to the low end); the fillers take any 32-bit corner.
struct ScreenPoint {
  std::int32_t X, Y;
};

// Screen position of the view-space point (X, Y, Z), Z > 4: column
// R(((f*X)*Zoom)/Z + 256) and row R(((f*Y)*Zoom)/Z + 192) with the focal factor
// f = 640/3 (the screen diagonal over 3), R rounding halves to even.
ScreenPoint ProjectPoint(float X, float Y, float Z);

// Texel coordinate R(1279*U) of a texture coordinate U (0..1 gives 0..1279),
// saturated like ProjectPoint.
std::int32_t TexelCoordinate(float U);

// List must be the list last passed to TransformTriangles (texture
// coordinates come from it, positions from ViewList and SkyViewList).
void DrawTriangles(const TriangleList& List, const ModelTexture& Texture);

// A projected corner as the fillers take it: screen column and row, texel
// coordinates, and for the model 1/z.
struct SkyFillCorner {
  std::int32_t X, Y, U, V;
};
struct ModelFillCorner {
  std::int32_t X, Y;
  float W;
  std::int32_t U, V;
};
using SkyFillTriangle = std::array<SkyFillCorner, 3>;
using ModelFillTriangle = std::array<ModelFillCorner, 3>;

// One sky triangle (affine, no depth test) or one model triangle
// (perspective-correct, depth-tested), corners in any order, drawn whole.
void FillSkyTriangle(const SkyFillTriangle& Corners);
void FillTexturedTriangle(const ModelFillTriangle& Corners, const ModelTexture& Texture);

// Whether TransformTriangles and DrawTriangles share their work with a
// second thread (by list halves and by screen halves; the results are the
// same). On by default where the process may run on two cores or more.
void UseSecondCore(bool Enabled);

namespace reference {
ScreenPoint ProjectPoint(float X, float Y, float Z);
std::int32_t TexelCoordinate(float U);
void DrawTriangles(const TriangleList& List, const ModelTexture& Texture);
void FillSkyTriangle(const SkyFillTriangle& Corners);
void FillTexturedTriangle(const ModelFillTriangle& Corners, const ModelTexture& Texture);
}  // namespace reference

}  // namespace brommel
