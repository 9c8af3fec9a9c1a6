// The largest data file each reader takes, in bytes, and the one table of the
// data directory's 30 files with the limit of each. A file above its limit is
// refused before a byte of it is read, so no reader ever holds more of a file
// than this; a shell that fetches files consults the table before it fetches.
// Every limit leaves generous room above the largest file its format can hold
// at its largest allowed counts, so no file of the content pack comes near.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/camera_path.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/run_state.h"
#include "state/triangles.h"
#include "state/warp.h"

namespace brommel {

// The longest run of characters a text reader takes as one number; a longer
// run is a malformed number.
constexpr std::size_t MaxIntegerLength = 32;
constexpr std::size_t MaxRealLength = 64;

// Capacities of the reader's own tables, which state/ does not hold.
constexpr int MaxMapPairs = 20000;              // texture-coordinate pairs of one .map file
constexpr int MaxBlockVertices = 13000;         // vertices of one .object block
constexpr int MaxBlockFaces = 13000;            // faces of one .object block
constexpr int MaxPathKeys = MaxCameraKeys - 2;  // the sampler reads two keys past the last

// A text file of Integers integers and Reals reals, every one at its longest,
// on Lines lines: each number gets as much room again for the blanks before
// it, and each line 64 bytes for text after its last number and its line end.
constexpr std::uint64_t TextFileBytes(std::uint64_t Integers, std::uint64_t Reals,
                                      std::uint64_t Lines) {
  constexpr std::uint64_t LineRoom = 64;
  return 2 * (Integers * MaxIntegerLength + Reals * MaxRealLength) + Lines * LineRoom;
}

// .mesh: two counts, 5000 vertices and 5000 normals of three reals, 5000 faces
// of four integers (6.1 MB).
constexpr std::uint64_t MeshFileBytes =
    TextFileBytes(2 + 4 * std::uint64_t{MaxMeshFaces}, 6 * std::uint64_t{MaxMeshVertices},
                  2 + MaxMeshFaces + 2 * std::uint64_t{MaxMeshVertices});
// .raw: a count and 13000 triangles of nine reals (15.8 MB).
constexpr std::uint64_t RawFileBytes =
    TextFileBytes(1, 9 * std::uint64_t{MaxTriangles}, 1 + std::uint64_t{MaxTriangles});
// .map: a count, 20000 pairs of two reals, 13000 triangles of three indices
// (9.7 MB).
constexpr std::uint64_t MapFileBytes =
    TextFileBytes(1 + 3 * std::uint64_t{MaxTriangles}, 2 * std::uint64_t{MaxMapPairs},
                  1 + std::uint64_t{MaxMapPairs} + MaxTriangles);
// .object: a full list of 13000 triangles whose every corner is a vertex of
// its own, so 39000 vertices in three blocks of 13000, each vertex with a
// position and a texture pair (five reals), each face four integers, each
// block a name line and two counts (34.1 MB).
constexpr std::uint64_t ObjectBlocks = 3;
constexpr std::uint64_t ObjectVertices = ObjectBlocks * MaxBlockVertices;
constexpr std::uint64_t ObjectFileBytes =
    TextFileBytes(2 * ObjectBlocks + 4 * std::uint64_t{MaxTriangles}, 5 * ObjectVertices,
                  3 * ObjectBlocks + 2 * ObjectVertices + MaxTriangles);
// .camera: a count and 998 keys of six reals (0.8 MB).
constexpr std::uint64_t CameraFileBytes =
    TextFileBytes(1, 6 * std::uint64_t{MaxPathKeys}, 1 + std::uint64_t{MaxPathKeys});
// weight.dat: 196608 pairs of pixel indices (37.7 MB).
constexpr std::uint64_t WeightFileBytes =
    TextFileBytes(2 * std::uint64_t{WarpTableSize}, 0, WarpTableSize);
// The largest text file; text readers count lines in an int, which no file
// within these limits can make overflow (every line takes a byte).
constexpr std::uint64_t MaxTextFileBytes = WeightFileBytes;
static_assert(MeshFileBytes <= MaxTextFileBytes && RawFileBytes <= MaxTextFileBytes &&
              MapFileBytes <= MaxTextFileBytes && ObjectFileBytes <= MaxTextFileBytes &&
              CameraFileBytes <= MaxTextFileBytes && MaxTextFileBytes < 0x7FFFFFFF);

// A picture: the largest one StagingImage takes, 1281x1281 at 16-bit RGBA,
// stored without compression with a filter byte per row, is 13.1 MB; 16 MiB
// leaves 3.6 MB for chunk framing, the extra filter bytes of interlacing and
// ancillary chunks. The loader reads a picture into a buffer of this size.
constexpr std::uint64_t LargestStoredPicture =
    std::uint64_t{StagingSize} * (std::uint64_t{StagingSize} * 8 + 1);
constexpr std::uint64_t PictureFileBytes = 16 * 1024 * 1024;
static_assert(PictureFileBytes > LargestStoredPicture + LargestStoredPicture / 8);
// loop.wav: a minute and a half of CD-quality stereo (176400 bytes a second),
// far more than a loop needs (16 MiB).
constexpr std::uint64_t LoopSampleFileBytes = 16 * 1024 * 1024;
// The soundtrack: what MusicData holds (10,000,000 bytes).
constexpr std::uint64_t SoundtrackFileBytes = MusicCapacity;

struct DataFileLimit {
  const char* Name;  // in the data directory
  std::uint64_t MaxBytes;
};

// Every file the loading sequence reads, in its order.
inline constexpr DataFileLimit DataFileLimits[] = {
    {"loadscreen.png", PictureFileBytes},
    {"scene0_tarvel.png", PictureFileBytes},
    {"scene0_here.png", PictureFileBytes},
    {"scene1_cutsphere.mesh", MeshFileBytes},
    {"scene1_reflection.png", PictureFileBytes},
    {"scene1_brommel.png", PictureFileBytes},
    {"scene2_text.png", PictureFileBytes},
    {"scene2_bublo.raw", RawFileBytes},
    {"scene2.map", MapFileBytes},
    {"scene2_totalmap.png", PictureFileBytes},
    {"scene2_2003.png", PictureFileBytes},
    {"scene2.camera", CameraFileBytes},
    {"scene3_canava.raw", RawFileBytes},
    {"scene3.map", MapFileBytes},
    {"scene3_totalmap.png", PictureFileBytes},
    {"scene3.camera", CameraFileBytes},
    {"scene3_new.png", PictureFileBytes},
    {"scene3_sub.png", PictureFileBytes},
    {"scene4_fn001.png", PictureFileBytes},
    {"scene4_fn002.png", PictureFileBytes},
    {"scene4_fn003.png", PictureFileBytes},
    {"scene4_fn004.png", PictureFileBytes},
    {"scene5_back.png", PictureFileBytes},
    {"scene5_list.png", PictureFileBytes},
    {"sky.object", ObjectFileBytes},
    {"scene2_sky.png", PictureFileBytes},
    {"weight.dat", WeightFileBytes},
    {"loop.wav", LoopSampleFileBytes},
    {"kwer_murkel_theme.mp3", SoundtrackFileBytes},
    {"loadscreen2.png", PictureFileBytes},
};

// The limit of the data file called Name (no directory), or 0 when the data
// directory has no such file.
constexpr std::uint64_t DataFileLimitOf(std::string_view Name) {
  for (const DataFileLimit& entry : DataFileLimits) {
    if (Name == entry.Name) return entry.MaxBytes;
  }
  return 0;
}

}  // namespace brommel
