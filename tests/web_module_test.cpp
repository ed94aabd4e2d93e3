// Where `korvane serve` finds its web module: beside the program or under
// ../lib/korvane; a missing or broken module is an error, and every other
// command runs without it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStartLine = "Korvane-Overview (read-only) auf http://kein-port";
constexpr const char* kListenError =
    "fehler: listen tcp: Adresse \"kein-port\": Port fehlt (erwartet host:port)\n";

struct Layout {
  const char* name;
  const char* program;  // where the program is copied to, under the folder
  const char* module;   // where the module is copied to; nullptr: nowhere
  bool broken_module;   // a file of that name that is no library
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class WebModuleTest : public ::testing::TestWithParam<Layout> {
 protected:
  // Copies the program (and the module) into the layout; returns the program.
  std::string Install(const Layout& layout) {
    const std::string program = dir_ / layout.program;
    fs::create_directories(fs::path(program).parent_path());
    fs::copy_file(KORVANE_BIN, program);
    if (layout.module != nullptr) {
      const std::string module = dir_ / layout.module;
      fs::create_directories(fs::path(module).parent_path());
      if (layout.broken_module) WriteFile(module, "kein ELF\n");
      else fs::copy_file(KORVANE_WEB_MODULE, module);
    }
    return program;
  }
  CliResult Run(const std::string& program, const std::vector<std::string>& args) {
    RunOptions options;
    options.cwd = dir_.path();
    options.program = program;
    return RunKorvane(args, options);
  }

  TempDir dir_;
};

TEST_P(WebModuleTest, ServeLoadsTheModuleWhereItLies) {
  const Layout& layout = GetParam();
  const std::string program = Install(layout);
  CliResult served = Run(program, {"serve", "kein-port"});
  EXPECT_EQ(served.status, 1);
  if (layout.module != nullptr && !layout.broken_module) {
    // The module's own code answers: its start-up line, then its address check.
    EXPECT_TRUE(served.out.starts_with(kStartLine)) << served.out;
    EXPECT_EQ(served.err, kListenError);
  } else {
    EXPECT_EQ(served.out, "");
    EXPECT_TRUE(served.err.starts_with("fehler: web-Modul korvane-web.so: ")) << served.err;
    if (layout.module == nullptr) {
      EXPECT_NE(served.err.find("nicht gefunden"), std::string::npos);
    }
  }
  // The other commands never need the module.
  CliResult listed = Run(program, {"hosts"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WebModuleTest,
    ::testing::Values(Layout{"BuildTree", "korvane", "korvane-web.so", false},
                      Layout{"Installed", "bin/korvane", "lib/korvane/korvane-web.so", false},
                      Layout{"Missing", "bin/korvane", nullptr, false},
                      Layout{"Broken", "bin/korvane", "lib/korvane/korvane-web.so", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::test
