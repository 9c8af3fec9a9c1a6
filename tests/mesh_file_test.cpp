// The .mesh reader: layout of the file, scaling, dropped and ignored numbers.
#include "formats/mesh_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_dir.h"

namespace brommel {
namespace {

void ExpectVector(const MeshVector& V, double X, double Y, double Z) {
  EXPECT_EQ(V.X, X);
  EXPECT_EQ(V.Y, Y);
  EXPECT_EQ(V.Z, Z);
}

void ExpectFace(const MeshFace& F, int A, int B, int C) {
  EXPECT_EQ(F.A, A);
  EXPECT_EQ(F.B, B);
  EXPECT_EQ(F.C, C);
}

TEST(MeshFile, ReadsPositionsFacesAndNormals) {
  const testing::TempDir dir;
  const std::string path = dir.Write("m.mesh",
                                     "4 vertices\n"
                                     "2 -4 6\n"
                                     "1.5 0 -0.25 7 trailing text\n"
                                     "0\n0\n0\n"  // one position spread over three lines
                                     "-2e1 1E-1 .5\r\n"
                                     "2\n"
                                     "3 0 1 2\n"
                                     "4 3 2 1 0\n"
                                     "0 0 1\n"
                                     "0.5 -0.5 0\n"
                                     "1 2 3\n"
                                     "0 0 0\n"
                                     "99 99 99 everything after the last normal is ignored\n"
                                     "not a number\n");
  auto mesh = std::make_unique<Mesh>();
  mesh->ViewVertices[0].X = 7;
  mesh->ViewNormals[0].X = 8;
  LoadMesh(*mesh, path, 0.5f);

  EXPECT_EQ(mesh->LastVertex, 3);
  EXPECT_EQ(mesh->LastFace, 1);
  ExpectVector(mesh->Vertices[0], 1, -2, 3);
  ExpectVector(mesh->Vertices[1], 0.75, 0, -0.125);
  ExpectVector(mesh->Vertices[2], 0, 0, 0);
  ExpectVector(mesh->Vertices[3], -10, 0.05, 0.25);
  ExpectFace(mesh->Faces[0], 0, 1, 2);         // the leading number is dropped
  ExpectFace(mesh->Faces[1], 3, 2, 1);         // and a fifth one ignored
  ExpectVector(mesh->Normals[0], 0, 0, 1000);  // whatever the scale
  ExpectVector(mesh->Normals[1], 500, -500, 0);
  ExpectVector(mesh->Normals[2], 1000, 2000, 3000);
  ExpectVector(mesh->Normals[3], 0, 0, 0);
  EXPECT_EQ(mesh->ViewVertices[0].X, 7);
  EXPECT_EQ(mesh->ViewNormals[0].X, 8);
}

TEST(MeshFile, EmptyMesh) {
  const testing::TempDir dir;
  auto mesh = std::make_unique<Mesh>();
  mesh->Vertices[0].X = 5;
  LoadMesh(*mesh, dir.Write("empty.mesh", "0\n0\n"), 0.5f);
  EXPECT_EQ(mesh->LastVertex, -1);
  EXPECT_EQ(mesh->LastFace, -1);
  EXPECT_EQ(mesh->Vertices[0].X, 5);
}

// A file cut short reads its missing numbers as 0.
TEST(MeshFile, MissingNumbersAtTheEndReadAsZero) {
  const testing::TempDir dir;
  auto mesh = std::make_unique<Mesh>();
  mesh->Normals[1] = {1, 1, 1};
  LoadMesh(*mesh, dir.Write("short.mesh", "2\n1 1 1\n2 2 2\n1\n3 1 0 1\n4 4"), 1.0f);
  ExpectFace(mesh->Faces[0], 1, 0, 1);
  ExpectVector(mesh->Normals[0], 4000, 4000, 0);
  ExpectVector(mesh->Normals[1], 0, 0, 0);
}

// The double position is multiplied by the float scale in extended precision
// and rounded once to a double. The exact product lies just above a midpoint
// between two doubles and within half a unit of the extended format from it:
// a double multiplication would round up, the extended one lands on the
// midpoint and then rounds to the even neighbour below.
TEST(MeshFile, ScaleIsAppliedInExtendedPrecision) {
  const testing::TempDir dir;
  const double x = 0x1.0000000155556p+0;  // written below with 17 digits
  const float scale = 0x1.000006p+0f;
  ASSERT_NE(x * static_cast<double>(scale), 0x1.0000060155556p+0);
  auto mesh = std::make_unique<Mesh>();
  LoadMesh(*mesh, dir.Write("s.mesh", "1\n1.000000000310441 0 0\n0\n0 0 0\n"), scale);
  EXPECT_EQ(mesh->Vertices[0].X, 0x1.0000060155556p+0);
  EXPECT_EQ(x, 1.000000000310441);
}

}  // namespace
}  // namespace brommel
