// Fuzzes the .mesh reader with scene 1's scale. Whatever the text, the faces
// up to LastFace must name vertices up to LastVertex, both within the
// capacities, because the renderer walks them without checking.
#include <cstddef>
#include <cstdint>

#include "formats/data_error.h"
#include "formats/mesh_file.h"
#include "fuzz_support.h"

namespace {

constexpr float MeshScale = 0.5f;  // the scale scene 1's mesh is loaded with

brommel::Mesh Target;

bool IsVertex(std::int32_t Index) {
  return Index >= 0 && Index <= Target.LastVertex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".mesh");
  const std::string& name = file.Write({Data, Size});
  try {
    brommel::LoadMesh(Target, name, MeshScale);
  } catch (const brommel::DataError&) {
  }
  using brommel::fuzz::Require;
  Require(Target.LastVertex >= -1 && Target.LastVertex < brommel::MaxMeshVertices,
          "LoadMesh: LastVertex within -1..MaxMeshVertices-1");
  Require(Target.LastFace >= -1 && Target.LastFace < brommel::MaxMeshFaces,
          "LoadMesh: LastFace within -1..MaxMeshFaces-1");
  for (int j = 0; j <= Target.LastFace; ++j) {
    const brommel::MeshFace& face = Target.Faces[j];
    Require(IsVertex(face.A) && IsVertex(face.B) && IsVertex(face.C),
            "LoadMesh: face corners within 0..LastVertex");
  }
  return 0;
}
