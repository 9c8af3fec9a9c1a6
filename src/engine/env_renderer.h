// Environment-mapped mesh renderer: each corner looks up ReflectionMap at map
// angles derived from its view-space normal; triangles are filled with those
// coordinates interpolated linearly on screen, depth-tested in DepthBuffer
// (smaller is nearer). Calling order per frame: ClearDepth, SetObjectMatrix,
// TransformMesh, DrawEnvMesh.
#pragma once

#include <cstdint>

#include "state/mesh.h"

namespace brommel {

struct EnvVector {
  float X, Y, Z;
};

// One screen corner as the filler carries it.
struct EnvCorner {
  std::int32_t X, Y;
  float Depth;  // 1 / (Z + ProjectionDistance)
  float H, V;   // map angles in 0..pi
};

void SetObjectMatrix(float AngleX, float AngleY, float AngleZ, float ScaleX, float ScaleY,
                     float ScaleZ);
void TransformMesh(Mesh& Target);
void ClearDepth(float Value);
void DrawEnvMesh(const Mesh& Source);

float VectorCosine(const EnvVector& P, const EnvVector& Q);
float AngleFromCosine(float C);
float AngleFromCosineReference(float C);  // every step in 80 bits; same results
void FillEnvTriangle(EnvCorner V1, EnvCorner V2, EnvCorner V3);
void DrawEnvSpan(std::int32_t Y, std::int32_t XA, float DepthA, std::int32_t UA, std::int32_t VA,
                 std::int32_t XB, float DepthB, std::int32_t UB, std::int32_t VB);

// The plain forms of the draw, the filler and the span: every interpolated
// value in 80 bits and every map position by integer division. The forms
// above take the same values from doubles with an error bound and fall back
// on these formulas where a rounding could go either way, so both draw the
// same pixels.
void DrawEnvMeshReference(const Mesh& Source);
void FillEnvTriangleReference(EnvCorner V1, EnvCorner V2, EnvCorner V3);
void DrawEnvSpanReference(std::int32_t Y, std::int32_t XA, float DepthA, std::int32_t UA,
                          std::int32_t VA, std::int32_t XB, float DepthB, std::int32_t UB,
                          std::int32_t VB);

}  // namespace brommel
