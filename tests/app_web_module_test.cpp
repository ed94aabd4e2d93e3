// The web overview is a module carried inside the program: a copy of the
// program alone serves, and no other command loads the HTTP library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/cli.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

TEST(WebModule, TheProgramAloneServesAndListsWithoutTheHttpLibrary) {
  TempDir dir;
  const std::string program = dir / "bin/korvane";
  fs::create_directories(dir / "bin");
  fs::copy_file(KORVANE_BIN, program);
  RunOptions options;
  options.cwd = dir.path();
  options.program = program;

  // The module's own code answers: its start-up line, then its address check.
  CliResult served = RunKorvane({"serve", "kein-port"}, options);
  EXPECT_EQ(served.status, 1);
  EXPECT_TRUE(served.out.starts_with("Korvane-Overview (read-only) auf http://kein-port"))
      << served.out;
  EXPECT_EQ(served.err, "fehler: listen tcp: Adresse \"kein-port\": Port fehlt (erwartet host:port)\n");

  CliResult listed = RunKorvane({"hosts"}, options);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n");

  // The program itself names no HTTP, TLS or compression library.
  std::string needed;
  if (FILE* pipe = ::popen(("readelf -d " + program).c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) needed.append(buffer, n);
    ::pclose(pipe);
  }
  ASSERT_NE(needed.find("libsqlite3"), std::string::npos) << needed;
  for (const char* library : {"httplib", "libssl", "libcrypto", "brotli"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library;
  }
}

}  // namespace
}  // namespace korvane::test
