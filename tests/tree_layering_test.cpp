// The layering of the source tree: a file may include only from its own
// folder and the folders below it,
//   base <- store <- cli <- {inventory, journal, replication} <- auswertung
//   <- app,
//   base <- store <- web <- app,
// and every project include spells its folder ("store/ids.h"). The build
// links the libraries the same way (src/CMakeLists.txt); this test catches
// an include that the link would only catch once code behind it is called.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"base", {"base"}},
    {"store", {"base", "store"}},
    {"cli", {"base", "store", "cli"}},
    {"inventory", {"base", "store", "cli", "inventory"}},
    {"journal", {"base", "store", "cli", "journal"}},
    {"replication", {"base", "store", "cli", "replication"}},
    {"auswertung", {"base", "store", "cli", "inventory", "journal", "replication", "auswertung"}},
    {"web", {"base", "store", "web"}},
    {"app",
     {"base", "store", "cli", "inventory", "journal", "replication", "auswertung", "web", "app"}},
};

// Every include of a project header under src/ that breaks the rule, as
// "<file>: <include line>".
std::vector<std::string> LayeringViolations(const fs::path& src) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]*)\")");
  std::vector<std::string> violations;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
      continue;
    const std::string folder = fs::relative(path, src).begin()->string();
    auto allowed = kMayInclude.find(folder);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string target = match[1];
      const size_t slash = target.find('/');
      const std::string target_folder = slash == std::string::npos ? "" : target.substr(0, slash);
      if (allowed == kMayInclude.end() || !allowed->second.contains(target_folder)) {
        violations.push_back(fs::relative(path, src).string() + ": " + line);
      }
    }
  }
  return violations;
}

TEST(TreeLayering, TheSourceTreeKeepsTheRule) {
  const fs::path src = fs::path(KORVANE_SOURCE_DIR) / "src";
  for (const auto& [folder, allowed] : kMayInclude) {
    EXPECT_TRUE(fs::is_directory(src / folder)) << folder;
  }
  EXPECT_EQ(LayeringViolations(src), std::vector<std::string>{});
}

// The checker itself, on a small tree with one include of each kind.
TEST(TreeLayering, FindsPlantedViolations) {
  TempDir dir;
  const fs::path src = fs::path(dir.path()) / "src";
  const std::pair<std::string, std::string> files[] = {
      {"store/ids.cpp",
       "#include \"store/ids.h\"\n#include \"base/status.h\"\n#include <vector>\n"},
      {"store/open.cpp", "#include \"app/config.h\"\n"},           // upward
      {"store/ids.h", "#include \"cli/command.h\"\n"},             // upward
      {"web/rows.h", "#include \"cli/listing.h\"\n"},              // sideways
      {"inventory/host.cpp", "#include \"journal/journal.h\"\n"},  // sideways
      {"web/web.cpp", "  #  include \"sqlite_db.h\"\n"},           // no folder
      {"extra/x.h", "#include \"base/status.h\"\n"},               // a folder without a rule
      {"app/main.cpp", "#include \"web/web.h\"\n#include \"store/open.h\"\n"},
      {"journal/journal.h", "#include \"cli/command.h\"\n"},
  };
  for (const auto& [name, text] : files) {
    fs::create_directories((src / name).parent_path());
    std::ofstream(src / name) << text;
  }
  auto found = LayeringViolations(src);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "extra/x.h: #include \"base/status.h\"",
                       "inventory/host.cpp: #include \"journal/journal.h\"",
                       "store/ids.h: #include \"cli/command.h\"",
                       "store/open.cpp: #include \"app/config.h\"",
                       "web/rows.h: #include \"cli/listing.h\"",
                       "web/web.cpp:   #  include \"sqlite_db.h\"",
                   }));
}

}  // namespace
}  // namespace korvane::test
