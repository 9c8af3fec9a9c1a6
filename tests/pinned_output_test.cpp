// The pinned output: brommel-capture's CRC lines over a fixed schedule, on the
// synthetic data set and on the content pack, must equal the lines kept in
// tests/pinned, which were made with the plain reference code. Every speed-up
// keeps the frames identical to the bit. A pin file names its schedule and the
// checksums of the data files it was made from, so a changed data set is told
// apart from a changed frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell/timeline.h"
#include "support/run_program.h"
#include "support/simd_levels.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

#if defined(BROMMEL_CAPTURE_PROGRAM) && defined(BROMMEL_PINNED_DIR)

namespace brommel {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

const char* const RegenerateHint =
    "scripts/pin-output.sh regenerates the pins with the reference code (see "
    "tests/pinned/README.md)";

struct PinFile {
  std::vector<std::string> Arguments;  // the schedule, from the "# args:" line
  std::string DataChecksums;           // the "# data " lines, without the prefix
  std::vector<std::string> Frames;     // the CRC lines
};

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::istringstream in(Text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

PinFile ReadPinFile(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  PinFile pin;
  for (const std::string& line : Lines(text.str())) {
    if (line.rfind("# args:", 0) == 0) {
      std::istringstream words(line.substr(7));
      for (std::string word; words >> word;) pin.Arguments.push_back(word);
    } else if (line.rfind("# data ", 0) == 0) {
      pin.DataChecksums += line.substr(7) + "\n";
    } else if (line.rfind("frame ", 0) == 0) {
      pin.Frames.push_back(line);
    }
  }
  return pin;
}

// The sha256sum lines ("<hash>  <name>") of the data files that make
// pictures, sorted by name: everything but the sounds.
std::string DataChecksums(const std::filesystem::path& Dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Dir)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && name[0] != '.' && extension != ".wav" && extension != ".mp3") {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> arguments = {"sha256sum", "--"};
  for (const std::string& name : names) arguments.push_back((Dir / name).string());
  const ProgramResult result = RunProgram(arguments);
  if (result.ExitCode != 0) throw std::runtime_error("sha256sum failed: " + result.Err);
  std::string listing;
  const std::string prefix = Dir.string() + "/";
  for (std::string line : Lines(result.Out)) {
    if (const std::size_t at = line.find(prefix); at != std::string::npos) {
      line.erase(at, prefix.size());
    }
    listing += line + "\n";
  }
  return listing;
}

struct FrameLine {
  long long Index = -1;
  std::int32_t Time = 0;
  std::string Crc;
};

FrameLine ParseFrameLine(const std::string& Line) {
  FrameLine frame;
  std::istringstream in(Line);
  std::string word;
  in >> word >> frame.Index >> frame.Time >> frame.Crc;
  return frame;
}

// The names whose checksum lines differ between two listings.
std::string ChangedFiles(const std::string& Expected, const std::string& Actual) {
  auto byName = [](const std::string& Listing) {
    std::map<std::string, std::string> files;
    for (const std::string& line : Lines(Listing)) {
      if (const std::size_t gap = line.find("  "); gap != std::string::npos) {
        files[line.substr(gap + 2)] = line.substr(0, gap);
      }
    }
    return files;
  };
  const auto expected = byName(Expected), actual = byName(Actual);
  std::string changed;
  for (const auto& [name, hash] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      changed += " " + name + " (missing)";
    } else if (found->second != hash) {
      changed += " " + name;
    }
  }
  for (const auto& [name, hash] : actual) {
    if (!expected.contains(name)) changed += " " + name + " (new)";
  }
  return changed;
}

// Per scene: how many frames differ, and the first that does, with what
// reproduces it.
std::string DescribeDifferences(const std::vector<std::string>& Expected,
                                const std::vector<std::string>& Actual, const std::string& DataSet,
                                const PinFile& Pin) {
  struct SceneReport {
    int Differing = 0;
    int Frames = 0;
    std::string First;
  };
  std::map<int, SceneReport> scenes;
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    const FrameLine expected = ParseFrameLine(Expected[i]);
    const int scene = SceneAt(expected.Time);
    SceneReport& report = scenes[scene];
    ++report.Frames;
    const std::string actual = i < Actual.size() ? Actual[i] : "(missing)";
    if (actual == Expected[i]) continue;
    if (report.Differing++ == 0) {
      report.First = "first at frame " + std::to_string(expected.Index) + " (" +
                     std::to_string(expected.Time) + " ms): expected '" + Expected[i] + "', got '" +
                     actual + "'";
    }
  }
  std::ostringstream out;
  for (const auto& [scene, report] : scenes) {
    if (report.Differing == 0) continue;
    out << "scene " << scene << ": " << report.Differing << " of " << report.Frames
        << " frames differ, " << report.First << "\n";
  }
  std::string schedule;
  for (const std::string& a : Pin.Arguments) schedule += " " + a;
  out << "The frames of scenes 2 and 3 build on the previous frame, so a frame is reproduced "
         "by its whole schedule: brommel-capture --data DIR"
      << schedule << " --png OUT (or with --until the frame's time), DIR holding " << DataSet
      << ".\n";
  return out.str();
}

// Runs the capture tool on DataDir with the pin's schedule at every SIMD
// level this processor runs, and compares. DataSet tells a reader how to
// make the same data set.
void ExpectPinnedOutput(const std::string& DataDir, const std::string& DataSet,
                        const std::filesystem::path& PinPath) {
  const PinFile pin = ReadPinFile(PinPath);
  ASSERT_FALSE(pin.Arguments.empty()) << PinPath << " has no '# args:' line";
  ASSERT_FALSE(pin.Frames.empty()) << PinPath << " holds no frame lines";
  const std::string checksums = DataChecksums(DataDir);
  if (checksums != pin.DataChecksums) {
    FAIL() << "The data set in " << DataDir << " is not the one " << PinPath
           << " was made from; changed files:" << ChangedFiles(pin.DataChecksums, checksums)
           << ". If the data changed on purpose, " << RegenerateHint << ".";
  }

  for (const SimdLevel level : testing::AvailableSimdLevels()) {
    std::vector<std::string> arguments = {BROMMEL_CAPTURE_PROGRAM, "--data", DataDir, "--simd",
                                          SimdLevelName(level)};
    arguments.insert(arguments.end(), pin.Arguments.begin(), pin.Arguments.end());
    arguments.push_back("--crc");
    arguments.push_back("--quiet");
    const ProgramResult result = RunProgram(arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::vector<std::string> frames = Lines(result.Out);
    EXPECT_EQ(frames.size(), pin.Frames.size());
    if (frames != pin.Frames) {
      ADD_FAILURE() << "At SIMD level " << SimdLevelName(level)
                    << " the frames differ from the pinned output in " << PinPath << ":\n"
                    << DescribeDifferences(pin.Frames, frames, DataSet, pin)
                    << "(brommel-capture --simd " << SimdLevelName(level) << ")\n";
    }
  }
}

const std::filesystem::path PinnedDir = BROMMEL_PINNED_DIR;

TEST(PinnedOutput, SyntheticDataSet) {
  TempDir dir;
  testing::WriteSyntheticData(dir.Path(), testing::PinnedSyntheticDataOptions());
  ExpectPinnedOutput(dir.Path().string(),
                     "the data set that 'brommel-synthetic-data DIR pinned' writes",
                     PinnedDir / "synthetic.crc");
}

TEST(PinnedOutput, ContentPack) {
  const std::filesystem::path data = BROMMEL_CONTENT_DATA_DIR;
  if (!std::filesystem::is_directory(data)) {
    GTEST_SKIP() << "No content pack in " << data
                 << ": the content generator's target writes it there; the content half of "
                    "the pinned output is skipped.";
  }
  if (!std::filesystem::exists(PinnedDir / "content.crc")) {
    GTEST_SKIP() << "No pin for the content pack yet (tests/pinned/content.crc): " << RegenerateHint
                 << ".";
  }
  ExpectPinnedOutput(data.string(), "the content pack", PinnedDir / "content.crc");
}

// The pin is only as good as the data set is repeatable: two writes give the
// same bytes in every file.
TEST(PinnedOutput, SyntheticDataSetIsTheSameEveryTime) {
  TempDir first, second;
  testing::WriteSyntheticData(first.Path(), testing::PinnedSyntheticDataOptions());
  testing::WriteSyntheticData(second.Path(), testing::PinnedSyntheticDataOptions());
  EXPECT_EQ(DataChecksums(first.Path()), DataChecksums(second.Path()));
}

}  // namespace
}  // namespace brommel

#endif
