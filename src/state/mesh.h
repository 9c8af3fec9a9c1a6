// The indexed mesh drawn with environment mapping: fixed capacity, positions
// already scaled at load, normals times 1000, and view-space copies that the
// renderer rewrites every frame.
#pragma once

#include <array>
#include <cstdint>

namespace brommel {

// Capacities of the one mesh the program draws.
constexpr int MaxMeshFaces = 5000;
constexpr int MaxMeshVertices = 5000;

struct MeshFace {
  std::int32_t A, B, C;  // zero-based vertex indices of the three corners
};

struct MeshVector {
  double X, Y, Z;
};

struct Mesh {
  std::array<MeshFace, MaxMeshFaces> Faces;
  std::array<MeshVector, MaxMeshVertices> ViewVertices;
  std::array<MeshVector, MaxMeshVertices> Vertices;
  std::array<MeshVector, MaxMeshVertices> ViewNormals;
  std::array<MeshVector, MaxMeshVertices> Normals;
  std::int32_t LastFace;    // number of faces minus 1
  std::int32_t LastVertex;  // number of vertices (and normals) minus 1
};

extern Mesh Scene1Mesh;

}  // namespace brommel
