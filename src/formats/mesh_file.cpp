// The .mesh reader. Counts are checked against the Mesh capacities and every
// face index against the vertex count before anything is stored, so a bad
// file can never make the loader or the renderer step outside the record.
#include "formats/mesh_file.h"

#include "formats/file_limits.h"
#include "formats/text_reader.h"
#include "state/extended.h"

namespace brommel {

namespace {

// The three reals of a position or normal record, each rounded to a double.
MeshVector ReadVector(TextInput& In) {
  MeshVector v;
  v.X = In.ReadDouble();
  v.Y = In.ReadDouble();
  v.Z = In.ReadDouble();
  In.SkipLine();
  return v;
}

// The product is formed in extended precision and rounded once to a double.
double ScaleComponent(double Value, Extended Factor) {
  return static_cast<double>(static_cast<Extended>(Value) * Factor);
}

MeshVector ScaleVector(const MeshVector& V, Extended Factor) {
  return {ScaleComponent(V.X, Factor), ScaleComponent(V.Y, Factor), ScaleComponent(V.Z, Factor)};
}

}  // namespace

void LoadMesh(Mesh& Target, const std::string& FileName, float Scale) {
  TextInput in;
  in.OpenOrFail(FileName, MeshFileBytes);
  // No face is valid until all of them have been read and checked, so a file
  // that fails half-way leaves no face pointing outside the vertices.
  Target.LastFace = -1;

  const int vertexCount = in.ReadCountRecord("vertex count", MaxMeshVertices);
  Target.LastVertex = vertexCount - 1;
  for (int i = 0; i < vertexCount; ++i) Target.Vertices[i] = ReadVector(in);
  for (int i = 0; i < vertexCount; ++i) Target.Vertices[i] = ScaleVector(Target.Vertices[i], Scale);

  const int faceCount = in.ReadCountRecord("face count", MaxMeshFaces);
  for (int j = 0; j < faceCount; ++j) {
    in.ReadInteger();  // not a corner count: every face is a triangle
    MeshFace& face = Target.Faces[j];
    face.A = in.ReadIndex("vertex index", vertexCount);
    face.B = in.ReadIndex("vertex index", vertexCount);
    face.C = in.ReadIndex("vertex index", vertexCount);
    in.SkipLine();
  }
  Target.LastFace = faceCount - 1;

  for (int i = 0; i < vertexCount; ++i) Target.Normals[i] = ScaleVector(ReadVector(in), 1000);
}

}  // namespace brommel
