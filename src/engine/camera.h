// Camera of the textured-triangle engine: SetCamera stores position and
// angles; TransformTriangles builds ViewMatrix (turn about z, then x, then y)
// and writes view-space positions into ViewList (and, with SkyEnabled, the
// rotated sky into SkyViewList), setting ViewList.Count last.
#pragma once

#include "state/triangles.h"

namespace brommel {

// Number of triangles a list really holds: a Count of 0 or less is empty, and
// no list holds more than MaxTriangles whatever its Count says.
inline int ListLength(const TriangleList& List) {
  return List.Count <= 0 ? 0 : (List.Count < MaxTriangles ? List.Count : MaxTriangles);
}

void SetCamera(float X, float Y, float Z, float AngleX, float AngleY, float AngleZ);
void BuildViewMatrix();
void TransformTriangles(const TriangleList& List);

namespace reference {
// TransformTriangles computed corner by corner in extended precision; the fast
// version above writes the same bits.
void TransformTriangles(const TriangleList& List);
}  // namespace reference

}  // namespace brommel
