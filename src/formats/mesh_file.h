// The .mesh reader: vertex count, positions (times Scale), face count, faces
// (a dropped number, then three indices), per-vertex normals (times 1000).
#pragma once

#include <string>

#include "state/mesh.h"

namespace brommel {

// Fills Vertices, Normals, Faces, LastVertex and LastFace of Target; leaves
// the view-space arrays alone. Throws DataError on a bad file.
void LoadMesh(Mesh& Target, const std::string& FileName, float Scale);

}  // namespace brommel
