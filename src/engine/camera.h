// Camera of the textured-triangle engine: SetCamera stores position and
// angles; TransformTriangles builds ViewMatrix (turn about z, then x, then y)
// and writes view-space positions into ViewList (and, with SkyEnabled, the
// rotated sky into SkyViewList), setting ViewList.Count last.
#pragma once

#include "state/triangles.h"

namespace brommel {

void SetCamera(float X, float Y, float Z, float AngleX, float AngleY, float AngleZ);
void BuildViewMatrix();
void TransformTriangles(const TriangleList& List);

}  // namespace brommel
