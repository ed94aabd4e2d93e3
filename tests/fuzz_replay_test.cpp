// Replays every fuzz seed and every input that once found a fault through
// its target, so those cases stay fixed in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli.h"
#include "targets.h"

namespace korvane::fuzz {
namespace {

TEST(FuzzReplay, SeedsAndRegressionsHoldTheirProperties) {
  int replayed = 0;
  for (const FuzzTarget& target : FuzzTargets()) {
    for (const char* kind : {"corpus", "regressions"}) {
      std::filesystem::path dir =
          std::filesystem::path(KORVANE_SOURCE_DIR) / "fuzz" / kind / std::string(target.name);
      if (!std::filesystem::is_directory(dir)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string input = test::ReadFile(entry.path().string());
        SCOPED_TRACE(entry.path().string());
        target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++replayed;
      }
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace korvane::fuzz
