// brommel-synthetic-data: writes the synthetic data set of the tests into a
// directory, for scripts that pin or time the capture tool outside the test
// runner. Usage: brommel-synthetic-data DIR [small|pinned|full]
#include <cstdio>
#include <exception>
#include <string>

#include "support/synthetic_data.h"

int main(int argc, char** argv) {
  using namespace brommel::testing;
  const std::string preset = argc > 2 ? argv[2] : "pinned";
  if (argc < 2 || argc > 3 || (preset != "small" && preset != "pinned" && preset != "full")) {
    std::fputs("Usage: brommel-synthetic-data DIR [small|pinned|full]\n", stderr);
    return 2;
  }
  const SyntheticDataOptions options = preset == "small"    ? SyntheticDataOptions{}
                                       : preset == "pinned" ? PinnedSyntheticDataOptions()
                                                            : FullSizeSyntheticDataOptions();
  try {
    WriteSyntheticData(argv[1], options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brommel-synthetic-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
