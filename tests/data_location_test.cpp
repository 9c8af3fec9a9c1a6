// The search for the data directory shared by the player and the capture
// tool: --data alone when given, else ./data, the pack beside the program,
// the pack under the configured prefix; and the one-line complaints.
#include "shell/data_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace brommel {
namespace {

namespace fs = std::filesystem;

// Runs in a fresh current directory holding an install tree: prefix/bin and
// (when Installed) prefix/share/brommel/data.
class DataLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    fs::current_path(dir_.Path());
    fs::create_directories("moved/bin");
    search_.ProgramDir = (dir_.Path() / "moved/bin").string();
    search_.FromProgram = "../share/brommel/data";
    search_.Configured = (dir_.Path() / "configured").string();
  }
  void TearDown() override { fs::current_path(before_); }

  std::string Beside() const { return (dir_.Path() / "moved/share/brommel/data").string(); }

  testing::TempDir dir_;
  fs::path before_;
  DataSearch search_;
};

TEST_F(DataLocationTest, TriesEachPlaceInOrder) {
  EXPECT_EQ(DataCandidates(search_),
            (std::vector<std::string>{"data", Beside(), search_.Configured}));
  fs::create_directories(search_.Configured);
  EXPECT_EQ(LocateData(search_).Dir, search_.Configured);
  fs::create_directories(Beside());  // a moved or relocated install
  EXPECT_EQ(LocateData(search_).Dir, Beside());
  fs::create_directory("data");
  EXPECT_EQ(LocateData(search_).Dir, "data");
  search_.Requested = "mine";  // --data is taken alone, never replaced
  EXPECT_EQ(DataCandidates(search_), std::vector<std::string>{"mine"});
  EXPECT_EQ(LocateData(search_).Dir, "");
  // Without the program's folder the pack beside it is not looked for.
  search_.Requested.clear();
  search_.ProgramDir.clear();
  EXPECT_EQ(DataCandidates(search_), (std::vector<std::string>{"data", search_.Configured}));
}

TEST_F(DataLocationTest, SaysWhatIsWrongInOneLine) {
  const DataLocation None = LocateData(search_);
  EXPECT_EQ(None.Dir, "");
  EXPECT_EQ(None.Problem, "no data directory found (looked for 'data', '" + Beside() + "' or '" +
                              search_.Configured + "'); use --data DIR");
  search_.Requested = "absent";
  EXPECT_EQ(LocateData(search_).Problem, "data directory 'absent' not found");
  std::ofstream("a_file") << "not a folder";
  search_.Requested = "a_file";
  EXPECT_EQ(LocateData(search_).Problem,
            "'a_file' is not a directory; --data needs the data folder");
}

TEST(DataLocation, TheRunningProgramsFolderHoldsIt) {
  const std::string Dir = RunningProgramDir();
  ASSERT_FALSE(Dir.empty());
  EXPECT_TRUE(fs::is_directory(Dir));
}

}  // namespace
}  // namespace brommel
