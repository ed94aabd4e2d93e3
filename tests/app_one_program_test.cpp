// korvane is one plain executable: a copy of the program alone serves the
// overview and runs every other command, and it names no HTTP, TLS,
// compression or Boost library. (OpenSSL's libcrypto it links for the SHA-256
// of stored items; its TLS library libssl it does not.)
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

TEST(OneProgram, ACopyAloneServesAndListsAndNamesNoHttpLibrary) {
  TempDir dir;
  const std::string program = dir / "bin/korvane";
  fs::create_directories(dir / "bin");
  fs::copy_file(KORVANE_BIN, program);
  RunOptions options;
  options.cwd = dir.path();
  options.program = program;
  ASSERT_EQ(RunKorvane({"init"}, options).status, 0);

  const int port = FreeLoopbackPort();
  ChildProcess serve(ChildOptions{.args = {"serve", "127.0.0.1:" + std::to_string(port)},
                                  .cwd = dir.path(),
                                  .program = program});
  ASSERT_TRUE(WaitListening(serve, port)) << serve.err();
  HttpClient client(port);
  auto res = client.Get("/api/hosts");
  ASSERT_TRUE(res) << res.error();
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "[]\n");

  CliResult listed = RunKorvane({"hosts"}, options);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n");

  std::string needed;
  if (FILE* pipe = ::popen(("readelf -d " + program).c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) needed.append(buffer, n);
    ::pclose(pipe);
  }
  ASSERT_NE(needed.find("libsqlite3"), std::string::npos) << needed;
  for (const char* library : {"httplib", "libssl", "brotli", "libz.", "boost"}) {
    EXPECT_EQ(needed.find(library), std::string::npos) << library;
  }
}

}  // namespace
}  // namespace korvane::test
