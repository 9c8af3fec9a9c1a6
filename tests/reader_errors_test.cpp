// Every class of bad text data file is refused with a DataError that names
// the file as given, the line at fault and a reason; so is, by every reader,
// anything but a regular file and a file above its kind's limit.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/data_error.h"
#include "formats/file_limits.h"
#include "formats/mesh_file.h"
#include "formats/path_files.h"
#include "formats/png_import.h"
#include "formats/triangle_files.h"
#include "state/warp.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

// Picks the loader that Load calls. The second test also casts the value to an int to label its
// trace and to name its oversized file. Picture has no row in kBadFiles and is used only by the
// second test.
enum class Reader { Mesh, Raw, Map, Object, Camera, Weights, Picture };

// One input that must be refused, together with the error expected for it. The second test builds
// one with only Format filled in, as Load reads nothing but Format and ListCount.
struct BadFile {
  const char* Name;
  Reader Format;
  std::string Text;  // kNoFile: the file does not exist
  int Line;          // 0: the error is about the file as a whole
  // Matched as a substring of the error's reason, so a row may stop short of the full wording, as
  // "pair count -3 is outside" does.
  const char* Reason;
  int ListCount = 2;  // Count of the list a .map file is read into
};

// A marker compared by value with Text, never written to disk. It must stay defined above
// kBadFiles, whose rows copy it: dynamic initialisation within one source file runs in order of
// definition, so a later definition would be copied before it was constructed.
const std::string kNoFile = "\x01(no file)";

// An .object file whose first block holds 7000 faces and whose second block
// would take the list past its capacity.
std::string OverfullObject() {
  std::string text = "big\n1\n0 0 0\n7000\n";
  for (int f = 0; f < 7000; ++f) text += "3 0 0 0\n";
  return text + "0 0\nmore\n1\n0 0 0\n6001\n";
}

const BadFile kBadFiles[] = {
    {"mesh: too many vertices", Reader::Mesh, "5001\n", 1, "vertex count 5001 is outside 0..5000"},
    {"mesh: negative vertex count", Reader::Mesh, "-1\n", 1, "vertex count -1 is outside 0..5000"},
    {"mesh: too many faces", Reader::Mesh, "0\n5001\n", 2, "face count 5001 is outside 0..5000"},
    {"mesh: negative face count", Reader::Mesh, "1\n0 0 0\n-2\n", 3, "face count -2 is outside"},
    {"mesh: index past the vertices", Reader::Mesh, "2\n0 0 0\n0 0 0\n1\n3 0 1 2\n", 5,
     "vertex index 2 is outside 0..1"},
    {"mesh: negative index", Reader::Mesh, "2\n0 0 0\n0 0 0\n1\n3 0 -1 1\n", 5,
     "vertex index -1 is outside 0..1"},
    {"mesh: missing face of a mesh without vertices", Reader::Mesh, "0\n1\n", 3,
     "vertex index 0 but the table is empty (the file ends here"},
    {"mesh: bad real", Reader::Mesh, "1\n0 x 0\n", 2, "expected a number, found 'x'"},
    {"mesh: bad integer", Reader::Mesh, "1.5\n", 1, "expected an integer, found '1.5'"},
    {"mesh: no file", Reader::Mesh, kNoFile, 0, "no such file"},

    {"raw: too many triangles", Reader::Raw, "13001\n", 1,
     "triangle count 13001 is outside 0..13000"},
    {"raw: negative count", Reader::Raw, "-1\n", 1, "triangle count -1 is outside"},
    {"raw: bad real", Reader::Raw, "1\n1 2 3\n4 5 six\n", 3, "expected a number, found 'six'"},
    {"raw: no file", Reader::Raw, kNoFile, 0, "no such file"},

    {"map: too many pairs", Reader::Map, "20001\n", 1, "pair count 20001 is outside 0..20000"},
    {"map: negative pair count", Reader::Map, "-3\n", 1, "pair count -3 is outside"},
    {"map: index past the pairs", Reader::Map, "2\n0 0\n1 1\n0 1 2\n", 4,
     "pair index 2 is outside 0..1"},
    {"map: negative index", Reader::Map, "2\n0 0\n1 1\n0 1 1\n1 -1 0\n", 5,
     "pair index -1 is outside 0..1"},
    {"map: missing records with no pairs", Reader::Map, "0\n", 2,
     "pair index 0 but the table is empty (the file ends here"},
    {"map: real where an index belongs", Reader::Map, "1\n0 0\n0 0 0.5\n", 3,
     "expected an integer, found '0.5'"},
    {"map: list past its capacity", Reader::Map, "1\n0 0\n", 0, "claims 13001 triangles", 13001},
    {"map: no file", Reader::Map, kNoFile, 0, "no such file"},

    {"object: too many vertices", Reader::Object, "a\n13001\n", 2,
     "vertex count 13001 is outside 0..13000"},
    {"object: negative vertex count", Reader::Object, "a\n-1\n", 2, "vertex count -1 is outside"},
    {"object: too many faces", Reader::Object, "a\n1\n0 0 0\n13001\n", 4,
     "face count 13001 is outside 0..13000"},
    {"object: negative face count", Reader::Object, "a\n1\n0 0 0\n-1\n", 4,
     "face count -1 is outside"},
    {"object: blocks past the list's capacity", Reader::Object, OverfullObject(), 7009,
     "a block of 6001 faces after 7000 triangles exceeds the 13000"},
    {"object: index past the block's vertices", Reader::Object,
     "a\n2\n0 0 0\n0 0 0\n1\n3 0 1 2\n0 0\n0 0\n", 6, "vertex index 2 is outside 0..1"},
    {"object: index into the previous block", Reader::Object,
     "a\n2\n0 0 0\n0 0 0\n1\n3 0 1 1\n0 0\n0 0\nb\n1\n0 0 0\n1\n3 0 0 1\n0 0\n", 13,
     "vertex index 1 is outside 0..0"},
    {"object: missing face of a block without vertices", Reader::Object, "a\n0\n1\n", 4,
     "vertex index 0 but the table is empty"},
    {"object: bad texture coordinate", Reader::Object, "a\n1\n0 0 0\n1\n3 0 0 0\n0 v\n", 6,
     "expected a number, found 'v'"},
    {"object: no file", Reader::Object, kNoFile, 0, "no such file"},

    {"camera: one key", Reader::Camera, "1\n0 0 0 0 0 0\n", 1, "key count 1 is outside 2..998"},
    {"camera: too many keys", Reader::Camera, "999\n", 1, "key count 999 is outside 2..998"},
    {"camera: negative count", Reader::Camera, "-5\n", 1, "key count -5 is outside 2..998"},
    {"camera: empty file", Reader::Camera, "", 0, "the file is empty"},
    {"camera: only blanks", Reader::Camera, " \n", 2,
     "key count 0 is outside 2..998 (the file ends"},
    {"camera: no file", Reader::Camera, kNoFile, 0, "no such file"},
    // Over-long numbers are malformed, not read from their first characters.
    {"camera: count of 33 characters", Reader::Camera, std::string(30, '0') + "100\n0 0 0 0 0 0\n",
     1, "malformed number: '000000000000000000000000000000100' runs to 33 characters"},
    {"camera: count of 52 characters", Reader::Camera, std::string(50, '0') + "25\n", 1,
     "runs to 52 characters; an integer has at most 32"},
    {"camera: coordinate of 74 characters", Reader::Camera,
     "2\n0 0 0 0 0 0\n0 1.5" + std::string(71, '0') + " 0 0 0 0\n", 3,
     "runs to 74 characters; a real number has at most 64"},
    {"mesh: real of 65 characters", Reader::Mesh, "1\n0 " + std::string(65, '1') + " 0\n", 2,
     "runs to 65 characters"},
    {"raw: count of 33 characters", Reader::Raw, std::string(32, '0') + "1\n", 1,
     "runs to 33 characters"},
    {"camera: bad real", Reader::Camera, "2\n0 0 0 0 0 abc\n", 2, "expected a number, found 'abc'"},
    {"camera: bad count", Reader::Camera, "2x\n", 1, "expected an integer, found '2x'"},

    {"weights: index past the frame", Reader::Weights, "0 0\n1 196608\n", 2,
     "pixel index 196608 is outside 0..196607"},
    {"weights: negative index", Reader::Weights, "-1 0\n", 1, "pixel index -1 is outside"},
    {"weights: bad integer", Reader::Weights, "0 0\n0 0\n1.5 0\n", 3,
     "expected an integer, found '1.5'"},
    {"weights: index of 41 characters", Reader::Weights, "0 0\n" + std::string(40, '0') + "5 0\n",
     2, "runs to 41 characters"},
};

// Runs the reader for the case's format on Path and lets its DataError pass through to the caller.
// What was read is dropped: the heap objects are freed on return or as the exception unwinds.
// Weights are the exception, since they go into the shared warp tables, which the tests must clear
// afterwards.
void Load(const BadFile& Case, const std::string& Path) {
  switch (Case.Format) {
    case Reader::Mesh: {
      auto mesh = std::make_unique<Mesh>();
      // No expectation in these tests depends on the last argument, nor on the 100.0f given to
      // LoadObject.
      LoadMesh(*mesh, Path, 0.5f);
      break;
    }
    case Reader::Raw:
    case Reader::Map:
    case Reader::Object: {
      auto list = std::make_unique<TriangleList>();
      list->Count = Case.ListCount;
      if (Case.Format == Reader::Raw) LoadRaw(*list, Path);
      if (Case.Format == Reader::Map) LoadMap(*list, Path);
      if (Case.Format == Reader::Object) LoadObject(*list, Path, 100.0f);
      break;
    }
    case Reader::Camera: {
      auto path = std::make_unique<CameraPath>();
      LoadCameraPath(*path, Path);
      break;
    }
    case Reader::Weights:
      // Takes no destination object, unlike the mesh, triangle and camera readers: the result
      // lands in WarpTargets and WarpSources.
      LoadWeights(Path);
      break;
    case Reader::Picture:
      LoadPng(Path);
      break;
  }
}

TEST(ReaderErrors, BadFilesAreRefusedNamingFileAndLine) {
  const testing::TempDir dir;
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(c.Name);
    // The name absent.data is never written, so that path stays missing, while the other cases
    // reuse bad.data one after another.
    const std::string path =
        c.Text == kNoFile ? dir.File("absent.data") : dir.Write("bad.data", c.Text);
    try {
      Load(c, path);
      // Reached only when the reader returns normally. The failure is not fatal, so the remaining
      // cases still run; an exception of another type is not caught here and would end the whole
      // test.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_EQ(e.Line(), c.Line) << e.what();
      EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.what();
      const std::string prefix =
          c.Line > 0 ? path + ":" + std::to_string(c.Line) + ": " : path + ": ";
      // Searching backwards from position 0 can match only at the very start, so the result is 0
      // for a message that begins with the prefix and npos otherwise.
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
  }
  // The weight cases filled part of the shared warp tables.
  WarpTargets.fill(0);
  WarpSources.fill(0);
  // The fills write the arrays directly, so the change is announced separately, once both are
  // zero.
  MarkWarpTablesChanged();
}

// A FIFO without a writer, a directory, a link to a device, a socket and a
// (sparse) file one byte above the reader's limit: each is refused at once,
// naming the file, by every reader. A link to a regular file is read.
TEST(ReaderErrors, OnlyRegularFilesWithinTheLimitAreRead) {
  const testing::TempDir dir;
  const std::string fifo = dir.File("fifo");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // without checking its type could hang here instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = dir.File("zero");
  // The device never reaches an end of file. Going through a link also checks that the type
  // reported is that of the target, not of the link.
  std::filesystem::create_symlink("/dev/zero", device);
  const std::string socketPath = dir.File("socket");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that at least one byte remains for the terminating zero. The copy below does
  // not add one; it comes from the zero-initialised address.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  // Binding is what creates the socket's entry in the file system; nothing needs to listen on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Two keys are the fewest a camera file may hold, so this is a small file that must be accepted.
  const std::string linked = dir.Write("camera.txt", "2\n0 0 0 0 0 0\n1 2 3 4 5 6\n");
  const std::string link = dir.File("link.camera");
  std::filesystem::create_symlink(linked, link);

  struct Hostile {
    std::string Path;
    const char* Reason;
  };
  const Hostile hostile[] = {{fifo, "not a regular file but a FIFO"},
                             {dir.Path().string(), "not a regular file but a directory"},
                             {device, "not a regular file but a character device"},
                             {socketPath, "not a regular file but a socket"}};
  struct Kind {
    Reader Format;
    std::uint64_t Limit;
  };
  // Pairs each reader with its own size limit. A new Reader value is not covered by this test
  // until it gets a row here.
  const Kind kinds[] = {{Reader::Mesh, MeshFileBytes},      {Reader::Raw, RawFileBytes},
                        {Reader::Map, MapFileBytes},        {Reader::Object, ObjectFileBytes},
                        {Reader::Camera, CameraFileBytes},  {Reader::Weights, WeightFileBytes},
                        {Reader::Picture, PictureFileBytes}};
  for (const Kind& kind : kinds) {
    const BadFile reader{"", kind.Format, "", 0, ""};
    const std::string large = dir.File("large" + std::to_string(static_cast<int>(kind.Format)));
    { std::ofstream create(large); }
    // Needs the file to exist already, hence the empty stream opened just above. One byte over the
    // limit is the smallest size that must be refused, and extending the file this way writes no
    // data.
    std::filesystem::resize_file(large, kind.Limit + 1);
    // Copied afresh for each kind, so the oversized file of the previous kind, already removed, is
    // not tried again.
    std::vector<Hostile> cases(std::begin(hostile), std::end(hostile));
    cases.push_back({large, "more than its limit of"});
    for (const Hostile& c : cases) {
      SCOPED_TRACE(c.Path + " read as kind " + std::to_string(static_cast<int>(kind.Format)));
      try {
        Load(reader, c.Path);
        ADD_FAILURE() << "accepted";
      } catch (const DataError& e) {
        // For the device this is the path of the link, not /dev/zero: errors name the file as the
        // caller gave it.
        EXPECT_EQ(e.File(), c.Path);
        EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.what();
      }
    }
    std::filesystem::remove(large);
  }
  auto path = std::make_unique<CameraPath>();
  LoadCameraPath(*path, link);
  // The sixth number of the second key line, which shows that the link was followed and its target
  // read to the end.
  EXPECT_EQ(path->Keys[1].AngleZ, 6.0f);
  close(sock);
  // Leaves the shared tables zeroed for whichever test runs next in this process.
  WarpTargets.fill(0);
  WarpSources.fill(0);
  MarkWarpTablesChanged();
}

}  // namespace
}  // namespace brommel
