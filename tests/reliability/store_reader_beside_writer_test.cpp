// A reader that may not write the store (nobody, as a service's user is)
// beside a busy writer: the owner changes a host over and over, each change a
// process of its own, so the write-ahead log appears and goes with every
// one. Thousands of requests to a read-only serve and hundreds of reading
// commands, all as nobody, must each succeed and show the host: no empty
// page, no failure. Switching to nobody needs root; elsewhere the test is
// skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/cli.h"
#include "support/http_client.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

constexpr int kRequests = 3000;
constexpr int kCommands = 300;

class ReaderBesideWriter : public CliTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to nobody needs root";
    InitStore();
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12", "web"}).status, 0);
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(db().c_str(), 0644), 0);
    writer_ = std::thread([this] {
      for (int round = 0; !stop_; ++round) {
        CliResult r = Run({"host", "set", "web-01", "rolle", "r" + std::to_string(round)});
        if (r.status != 0) writer_failures_++;
        writes_++;
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    EXPECT_EQ(writer_failures_.load(), 0);
  }
  static std::vector<std::string> AsNobody(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     KORVANE_BIN};
    args.insert(args.end(), words.begin(), words.end());
    return args;
  }

  std::thread writer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> writes_{0}, writer_failures_{0};
};

TEST_F(ReaderBesideWriter, ServeAnswersEveryRequestWithTheHost) {
  const int port = FreeLoopbackPort();
  ChildProcess server(ChildOptions{.args = AsNobody({"serve", "127.0.0.1:" + std::to_string(port)}),
                                   .cwd = dir_.path(),
                                   .program = "/usr/bin/setpriv"});
  ASSERT_TRUE(WaitListening(server, port)) << server.err();
  HttpClient client(port);
  int failed = 0, empty = 0;
  for (int i = 0; i < kRequests; ++i) {
    const char* path = i % 2 == 0 ? "/" : "/api/hosts";
    auto res = client.Get(path);
    if (!res || res->status != 200) {
      if (++failed <= 3) ADD_FAILURE() << path << ": " << (res ? res->body : res.error());
    } else if (res->body.find("web-01") == std::string::npos) {
      if (++empty <= 3) ADD_FAILURE() << path << " without the host: " << res->body.substr(0, 300);
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(empty, 0);
  std::printf("%d requests beside %d writes\n", kRequests, writes_.load());
  server.Kill();
}

TEST_F(ReaderBesideWriter, ReadingCommandsSucceedAndShowTheHost) {
  RunOptions options;
  options.cwd = dir_.path();
  options.program = "/usr/bin/setpriv";
  int failed = 0, empty = 0;
  for (int i = 0; i < kCommands; ++i) {
    const std::vector<std::string> words = i % 2 == 0 ? std::vector<std::string>{"hosts", "--json"}
                                                      : std::vector<std::string>{"export"};
    CliResult r = RunKorvane(AsNobody(words), options);
    if (r.status != 0) {
      if (++failed <= 3) ADD_FAILURE() << words[0] << ": " << r.err;
    } else if (r.out.find("web-01") == std::string::npos) {
      if (++empty <= 3) ADD_FAILURE() << words[0] << " without the host: " << r.out;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(empty, 0);
  std::printf("%d commands beside %d writes\n", kCommands, writes_.load());
}

}  // namespace
}  // namespace korvane::test
