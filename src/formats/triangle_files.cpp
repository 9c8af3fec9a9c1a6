// The .raw, .map and .object readers. Every count is checked against the
// capacity of the table it fills and every index against its table before
// it is used, so no file can make a reader step outside a buffer; Count only
// ever covers triangles that were written.
#include "formats/triangle_files.h"

#include <array>

#include "formats/file_limits.h"
#include "formats/text_reader.h"
#include "state/extended.h"

namespace brommel {

namespace {

struct TexturePair {
  float U, V;
};

struct BlockVertex {
  float A, B, C;  // position in the file's axis order
  float U, V;
};

struct BlockFace {
  int I, J, K;  // corners 1, 2 and 3
};

std::array<TexturePair, MaxMapPairs> MapPairs;
std::array<BlockVertex, MaxBlockVertices> BlockVertices;
std::array<BlockFace, MaxBlockFaces> BlockFaces;

// The files keep depth second and point their third axis up.
void StorePosition(float& X, float& Y, float& Z, float A, float B, float C) {
  X = A;
  Y = -C;
  Z = B;
}

void ReadRawCorner(TextInput& In, float& X, float& Y, float& Z) {
  const float a = In.ReadFloat();
  const float b = In.ReadFloat();
  const float c = In.ReadFloat();
  StorePosition(X, Y, Z, a, b, c);
}

void ReadMapCorner(TextInput& In, int PairCount, float& U, float& V) {
  const TexturePair& pair = MapPairs[In.ReadIndex("pair index", PairCount)];
  U = pair.U;
  V = pair.V;
}

// The product is formed in extended precision and rounded once to a float.
float ScaleCoordinate(Extended Scale, float Value) {
  return static_cast<float>(Scale * static_cast<Extended>(Value));
}

void StoreObjectCorner(float& X, float& Y, float& Z, float& U, float& V, const BlockVertex& Vertex,
                       Extended Scale) {
  StorePosition(X, Y, Z, ScaleCoordinate(Scale, Vertex.A), ScaleCoordinate(Scale, Vertex.B),
                ScaleCoordinate(Scale, Vertex.C));
  U = Vertex.U;
  V = Vertex.V;
}

}  // namespace

void LoadRaw(TriangleList& List, const std::string& FileName) {
  TextInput in;
  in.OpenOrFail(FileName, RawFileBytes);
  const int count = in.ReadCountRecord("triangle count", MaxTriangles);
  List.Count = count;
  for (int i = 0; i < count; ++i) {
    Triangle& t = List.Items[i];
    ReadRawCorner(in, t.X1, t.Y1, t.Z1);
    ReadRawCorner(in, t.X2, t.Y2, t.Z2);
    ReadRawCorner(in, t.X3, t.Y3, t.Z3);
    in.SkipLine();
  }
}

void LoadMap(TriangleList& List, const std::string& FileName) {
  TextInput in;
  in.OpenOrFail(FileName, MapFileBytes);
  if (List.Count > MaxTriangles) {
    in.Fail(0, "the list to be mapped claims " + std::to_string(List.Count) +
                   " triangles, more than " + std::to_string(MaxTriangles));
  }
  const int pairCount = in.ReadCountRecord("pair count", MaxMapPairs);
  for (int p = 0; p < pairCount; ++p) {
    MapPairs[p].U = in.ReadFloat();
    MapPairs[p].V = in.ReadFloat();
    in.SkipLine();
  }
  for (int i = 0; i < List.Count; ++i) {
    Triangle& t = List.Items[i];
    ReadMapCorner(in, pairCount, t.U1, t.V1);
    ReadMapCorner(in, pairCount, t.U2, t.V2);
    ReadMapCorner(in, pairCount, t.U3, t.V3);
    in.SkipLine();
  }
}

void LoadObject(TriangleList& List, const std::string& FileName, float Scale) {
  TextInput in;
  in.OpenOrFail(FileName, ObjectFileBytes);
  List.Count = 0;
  // Blank lines at the very end close the file like its end does.
  while (!in.OnlyBlanksRemain()) {
    // The name line is not used; an empty one is a name like any other.
    const std::string_view name = in.ReadLine();
    if (!name.empty() && name[0] == '#') break;

    const int vertexCount = in.ReadCountRecord("vertex count", MaxBlockVertices);
    for (int v = 0; v < vertexCount; ++v) {
      BlockVertices[v].A = in.ReadFloat();
      BlockVertices[v].B = in.ReadFloat();
      BlockVertices[v].C = in.ReadFloat();
      in.SkipLine();
    }

    const int faceCount = in.ReadCountRecord("face count", MaxBlockFaces);
    if (faceCount > MaxTriangles - List.Count) {
      in.FailValue("a block of " + std::to_string(faceCount) + " faces after " +
                   std::to_string(List.Count) + " triangles exceeds the " +
                   std::to_string(MaxTriangles) + " a list holds");
    }
    for (int f = 0; f < faceCount; ++f) {
      in.ReadInteger();  // not used
      BlockFaces[f].I = in.ReadIndex("vertex index", vertexCount);
      BlockFaces[f].J = in.ReadIndex("vertex index", vertexCount);
      BlockFaces[f].K = in.ReadIndex("vertex index", vertexCount);
      in.SkipLine();
    }

    for (int v = 0; v < vertexCount; ++v) {
      BlockVertices[v].U = in.ReadFloat();
      BlockVertices[v].V = in.ReadFloat();
      in.SkipLine();
    }

    for (int f = 0; f < faceCount; ++f) {
      Triangle& t = List.Items[List.Count + f];
      const BlockFace& face = BlockFaces[f];
      StoreObjectCorner(t.X1, t.Y1, t.Z1, t.U1, t.V1, BlockVertices[face.I], Scale);
      StoreObjectCorner(t.X2, t.Y2, t.Z2, t.U2, t.V2, BlockVertices[face.J], Scale);
      StoreObjectCorner(t.X3, t.Y3, t.Z3, t.U3, t.V3, BlockVertices[face.K], Scale);
      t.Reserved = 0;
    }
    List.Count += faceCount;
  }
}

}  // namespace brommel
