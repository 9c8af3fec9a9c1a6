// A complete, small data set written by code: every picture, the mesh, both
// landscapes with their maps, the sky, two camera paths, the warp table and
// two short WAV sounds (the soundtrack too is a WAV, which ffmpeg reads
// whatever the file is called). Deterministic: the same options always
// write the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brommel::testing {

struct SyntheticDataOptions {
  // Size of every picture. Pictures smaller than their copy window are fine:
  // the rest of the window comes from what the staging image held before.
  int PictureWidth = 24;
  int PictureHeight = 16;
  // Every picture exactly the size of its copy window instead (slower).
  bool FullSizePictures = false;
  // Landscape grid: GridCells x GridCells squares of two triangles each.
  int GridCells = 8;
  // The mirror object: 0 for an octahedron (8 faces); otherwise a sphere of
  // MeshSegments segments around and MeshSegments + 1 rings, with
  // 2 * MeshSegments^2 faces (50 gives the mesh's full 5000).
  int MeshSegments = 0;
  double SoundtrackSeconds = 3.0;
};

// The data set the pinned capture output is made from: full-size pictures, a
// 24x24-cell landscape (1152 triangles) and a 1800-face sphere, so that the
// rasterisers meet many triangles of every size.
SyntheticDataOptions PinnedSyntheticDataOptions();

// Full size in every file: 1280x1280 textures, 11858-triangle landscapes with
// their maps, the 5000-face mesh and the whole weight table; what timing the
// loading sequence needs.
SyntheticDataOptions FullSizeSyntheticDataOptions();

// The file names of a data set, in loading order (scene4_fn002/3 once each).
const std::vector<std::string>& SyntheticDataFiles();

// Writes the data set into Dir (created if missing).
void WriteSyntheticData(const std::filesystem::path& Dir, const SyntheticDataOptions& Options = {});

// A 16-bit mono PCM WAV of a sine tone.
void WriteToneWav(const std::filesystem::path& File, double Seconds, double Frequency);

}  // namespace brommel::testing
