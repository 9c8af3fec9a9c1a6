// Readers of the triangle-list text formats: .raw (positions), .map (texture
// coordinates for a list already filled) and .object (named blocks of indexed
// vertices, scaled). The files' third coordinate points up and the second is
// depth; corners are stored as X = a, Y = -c, Z = b. Throw DataError.
#pragma once

#include <string>

#include "state/triangles.h"

namespace brommel {

void LoadRaw(TriangleList& List, const std::string& FileName);
void LoadMap(TriangleList& List, const std::string& FileName);
void LoadObject(TriangleList& List, const std::string& FileName, float Scale);

}  // namespace brommel
