// The order a host that fetches the data files relies on (the web page hands
// them over as they arrive): before its N-th progress display the loading
// sequence reads nothing past the first N files of the limits table, so the
// host can hold each display until those files are in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "formats/file_limits.h"
#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/startup.h"
#include "support/shared_state.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

using testing::TempDir;

constexpr int TableFiles = static_cast<int>(std::size(DataFileLimits));

// Puts the first N table files into Target on the N-th presentation.
class ArrivingFilesPlatform : public Platform {
 public:
  ArrivingFilesPlatform(std::filesystem::path Source, std::filesystem::path Target)
      : source_(std::move(Source)), target_(std::move(Target)) {
    SetPlatform(*this);
  }
  ~ArrivingFilesPlatform() override { ResetPlatform(); }

  void PresentFrame() override {
    ++Presented;
    for (int i = arrived_; i < std::min(Presented, TableFiles); ++i) {
      std::filesystem::copy_file(source_ / DataFileLimits[i].Name,
                                 target_ / DataFileLimits[i].Name);
    }
    arrived_ = std::max(arrived_, std::min(Presented, TableFiles));
  }

  int Presented = 0;

 private:
  std::filesystem::path source_;
  std::filesystem::path target_;
  int arrived_ = 0;
};

TEST(LoadingOrder, EachProgressDisplayNeedsOnlyTheTableFilesUpToIt) {
  testing::ResetSharedState();
  InitialiseModules();
  TempDir source;
  TempDir target;
  testing::WriteSyntheticData(source.Path());
  ArrivingFilesPlatform platform(source.Path(), target.Path());

  // A file read before its display had it put in place is missing, and the
  // DataError names it.
  EXPECT_NO_THROW(LoadAssets(target.Path().string()));
}

}  // namespace
}  // namespace brommel
