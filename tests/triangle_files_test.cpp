// The .raw, .map and .object readers: axis conversion, what each one keeps,
// record layout, the end of the file and the block structure of .object.
#include "formats/triangle_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace brommel {
namespace {

// Writes small text files into a temporary directory, loads them into a list prefilled with marker
// values and compares single corners with the expected ones. CornerOf gathers one corner of a
// triangle into a Corner, so one comparison covers position and texture coordinates. A marker that
// survives the load shows a field or an entry the loader left alone. LoadRaw sets positions,
// LoadMap sets texture coordinates, and LoadObject sets both and clears Reserved.
struct Corner {
  float X, Y, Z, U, V;
  // Compares the floats exactly, which suits the expected values here. Negating a 0 from the file
  // gives -0, which still equals 0.
  bool operator==(const Corner&) const = default;
};

// K counts from 1 like the field suffixes; a K other than 1 or 2 yields the third corner.
Corner CornerOf(const Triangle& T, int K) {
  switch (K) {
    case 1:
      return {T.X1, T.Y1, T.Z1, T.U1, T.V1};
    case 2:
      return {T.X2, T.Y2, T.Z2, T.U2, T.V2};
    default:
      return {T.X3, T.Y3, T.Z3, T.U3, T.V3};
  }
}

// GoogleTest finds this through argument-dependent lookup when a comparison fails, so it must stay
// in the namespace of Corner.
void PrintTo(const Corner& C, std::ostream* Out) {
  *Out << "(" << C.X << ", " << C.Y << ", " << C.Z << " | " << C.U << ", " << C.V << ")";
}

// A list whose every field holds a marker, to see what a reader leaves alone.
std::unique_ptr<TriangleList> MarkedList(int Count) {
  auto list = std::make_unique<TriangleList>();
  list->Count = Count;
  // Marks the entries past Count too, so a test can see whether a loader wrote beyond its last
  // triangle.
  for (Triangle& t : list->Items) {
    t = {9, 9, 9, 0.5f, 0.25f, 9, 9, 9, 0.5f, 0.25f, 9, 9, 9, 0.5f, 0.25f, 77};
  }
  return list;
}

// A corner a b c in the file becomes (a, -c, b): 1 2 3 is stored as (1, -3, 2). The old Count of 5
// gives way to the 2 in the file.
TEST(RawFile, StoresCornersAsXEqualsAYEqualsMinusCZEqualsB) {
  const testing::TempDir dir;
  auto list = MarkedList(5);
  // The second record runs over several lines: its corners are -1.5 0 2, then .5 3 1, then 10 20
  // 30. Text after the ninth number is dropped up to the line end.
  LoadRaw(*list, dir.Write("a.raw",
                           "2 triangles\r\n"
                           "1 2 3 4 5 6 7 8 9\r\n"
                           "-1.5 0 2\n.5\n\n3 1 10 20 30 the rest of this line is ignored 40\n"
                           "1e30 not read\n"));
  EXPECT_EQ(list->Count, 2);
  EXPECT_EQ(CornerOf(list->Items[0], 1), (Corner{1, -3, 2, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[0], 2), (Corner{4, -6, 5, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[0], 3), (Corner{7, -9, 8, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[1], 1), (Corner{-1.5f, -2, 0, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[1], 2), (Corner{0.5f, -1, 3, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[1], 3), (Corner{10, -30, 20, 0.5f, 0.25f}));
  EXPECT_EQ(list->Items[1].Reserved, 77);
  EXPECT_EQ(list->Items[2].X1, 9);  // beyond Count: untouched
}

TEST(RawFile, CountZeroChangesNothingElse) {
  const testing::TempDir dir;
  auto list = MarkedList(5);
  LoadRaw(*list, dir.Write("empty.raw", "0\n1 2 3 4 5 6 7 8 9\n"));
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Items[0].X1, 9);
}

// The file ends after the fourth number of the first triangle. Count still follows the header, and
// the remaining coordinates become 0.
TEST(RawFile, MissingNumbersReadAsZero) {
  const testing::TempDir dir;
  auto list = MarkedList(0);
  LoadRaw(*list, dir.Write("short.raw", "2\n1 2 3 4"));
  EXPECT_EQ(list->Count, 2);
  EXPECT_EQ(CornerOf(list->Items[0], 2), (Corner{4, 0, 0, 0.5f, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[1], 3), (Corner{0, 0, 0, 0.5f, 0.25f}));
}

// Each triangle record holds three zero-based indices into the pair table. Record 2 1 0 gives
// corner 1 pair 2, (1, 0.25), and corner 3 pair 0, (0, 0). The Count of the list, not the file,
// decides how many records are used.
TEST(MapFile, SetsTextureCoordinatesOfTheListsTrianglesOnly) {
  const testing::TempDir dir;
  auto list = MarkedList(2);
  LoadMap(*list, dir.Write("a.map",
                           "3 pairs\n"
                           "0 0\n"
                           "0.5 1 extra\n"
                           "1\n0.25\n"  // one pair over two lines
                           "2 1 0 trailing\n"
                           "1 1 2\n"
                           "2 2 2 a third record the list has no triangle for\n"));
  EXPECT_EQ(list->Count, 2);
  EXPECT_EQ(CornerOf(list->Items[0], 1), (Corner{9, 9, 9, 1, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[0], 2), (Corner{9, 9, 9, 0.5f, 1}));
  EXPECT_EQ(CornerOf(list->Items[0], 3), (Corner{9, 9, 9, 0, 0}));
  EXPECT_EQ(CornerOf(list->Items[1], 3), (Corner{9, 9, 9, 1, 0.25f}));
  EXPECT_EQ(list->Items[1].Reserved, 77);
  EXPECT_EQ(list->Items[2].U1, 0.5f);
}

// A missing index reads as 0, so the second and third triangles take (0.125, 0.75) at their
// corners.
TEST(MapFile, MissingTriangleRecordsTakePairZero) {
  const testing::TempDir dir;
  auto list = MarkedList(3);
  LoadMap(*list, dir.Write("short.map", "2\n0.125 0.75\n1 1\n1 1 1\n"));
  EXPECT_EQ(CornerOf(list->Items[0], 1), (Corner{9, 9, 9, 1, 1}));
  EXPECT_EQ(CornerOf(list->Items[1], 1), (Corner{9, 9, 9, 0.125f, 0.75f}));
  EXPECT_EQ(CornerOf(list->Items[2], 3), (Corner{9, 9, 9, 0.125f, 0.75f}));
}

// With no triangles nothing after the pair table is read, not even text that
// would be an error.
TEST(MapFile, EmptyListReadsOnlyThePairTable) {
  const testing::TempDir dir;
  // A negative Count acts like zero and is left as it is.
  for (const int count : {0, -4}) {
    auto list = MarkedList(count);
    LoadMap(*list, dir.Write("pairs.map", "1\n0 0\n99 x y\n"));
    EXPECT_EQ(list->Count, count);
    EXPECT_EQ(list->Items[0].U1, 0.5f);
  }
}

// Two blocks, the second indexing from its own first vertex, with a scale.
const char* const kTwoBlocks =
    "sky\n"
    "3\n"
    "1 2 3\n"
    "0 0 0 ignored\n"
    "-1 0.5 0.25\n"
    "2\n"
    "3 0 1 2\n"
    "3 2 2 0\n"
    "0 0.5\n"
    "1 0.25\n"
    "0.75 1\n"
    "second block\n"
    "2\n"
    "0 0 0\n"
    "0 0 1\n"
    "1\n"
    "3 1 0 1\n"
    "0.125 0\n"
    "0 0.125";

// A block is a name line, the vertices, the faces and then one texture pair per vertex. Scale
// applies to positions only: vertex 1 2 3 becomes (100, -300, 200). The face 3 1 0 1 of the second
// block starts at that block's own vertex 1, 0 0 1, stored as (0, -100, 0).
TEST(ObjectFile, ExpandsScalesAndAppendsBlocks) {
  const testing::TempDir dir;
  // The old Count must not matter: the triangles go in from entry 0, giving 3 and not 4003.
  auto list = MarkedList(4000);
  LoadObject(*list, dir.Write("a.object", kTwoBlocks), 100.0f);
  ASSERT_EQ(list->Count, 3);
  EXPECT_EQ(CornerOf(list->Items[0], 1), (Corner{100, -300, 200, 0, 0.5f}));
  EXPECT_EQ(CornerOf(list->Items[0], 2), (Corner{0, 0, 0, 1, 0.25f}));
  EXPECT_EQ(CornerOf(list->Items[0], 3), (Corner{-100, -25, 50, 0.75f, 1}));
  EXPECT_EQ(CornerOf(list->Items[1], 1), (Corner{-100, -25, 50, 0.75f, 1}));
  EXPECT_EQ(CornerOf(list->Items[1], 3), (Corner{100, -300, 200, 0, 0.5f}));
  EXPECT_EQ(CornerOf(list->Items[2], 1), (Corner{0, -100, 0, 0, 0.125f}));
  EXPECT_EQ(CornerOf(list->Items[2], 2), (Corner{0, 0, 0, 0.125f, 0}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->Items[i].Reserved, 0);
  EXPECT_EQ(list->Items[3].Reserved, 77);
}

// How an .object file may end, and what stops reading early.
TEST(ObjectFile, EndsAndStops) {
  // Has no line end of its own, so that each case can choose how the text ends.
  const std::string oneFace = "3\n0 0 0\n1 0 0\n0 0 1\n1\n3 0 1 2\n0 0\n1 0\n0 1";
  struct Case {
    const char* Name;
    std::string Text;
    int Count;
  } cases[] = {
      {"no final line end", "a\n" + oneFace, 1},
      {"final line end", "a\n" + oneFace + "\n", 1},
      {"final CR LF", "a\r\n" + oneFace + "\r\n", 1},
      {"blank lines at the end", "a\n" + oneFace + "\n\n  \n\t\n", 1},
      {"empty file", "", 0},
      {"hash on the first name line", "# nothing\n" + oneFace, 0},
      {"hash on the second name line", "a\n" + oneFace + "\n#end\nb\n" + oneFace, 1},
      {"empty name line is a name", "\n" + oneFace + "\n\n" + oneFace, 2},
      {"hash after blanks is a name", " #a\n" + oneFace, 1},
  };
  const testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto list = MarkedList(12);
    LoadObject(*list, dir.Write("e.object", c.Text), 1.0f);
    EXPECT_EQ(list->Count, c.Count);
    // Every block is the same face, so the last triangle is alike in all cases. With a count of 0
    // there is none, and the index would be -1.
    if (c.Count > 0) {
      EXPECT_EQ(CornerOf(list->Items[c.Count - 1], 3), (Corner{0, -1, 0, 0, 1}));
    }
  }
}

}  // namespace
}  // namespace brommel
