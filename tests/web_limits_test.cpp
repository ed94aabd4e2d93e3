// What `korvane serve` holds against clients that send too much, too
// slowly or nothing at all: a flood of header lines is cut off at a bounded
// cost, request bodies are dropped as they arrive, a thousand idle
// connections and a client that reads slowly keep nobody waiting.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/cli.h"
#include "support/sanitizer.h"
#include "support/serve.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr long kMiB = 1024;  // in the KiB of /proc/<pid>/status
constexpr size_t kMiBBytes = 1024 * 1024;

// Under the sanitizers every process starts far larger and freed memory is
// held back for a while, so only growth says something there.
constexpr bool kSanitized = kUnderAddressSanitizer;

bool SendAll(int sock, std::string_view bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Everything the peer sends until it closes or resets the connection; ended
// tells whether it did (rather than the read timing out).
std::string ReadToEnd(int sock, bool* ended = nullptr) {
  std::string all;
  char chunk[16384];
  for (;;) {
    ssize_t n = ::recv(sock, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (ended != nullptr) *ended = n == 0 || errno == ECONNRESET;
      return all;
    }
    all.append(chunk, static_cast<size_t>(n));
  }
}

void SetTimeouts(int sock) {
  timeval timeout{30, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

size_t OpenDescriptors(pid_t pid) {
  std::error_code ec;
  auto entries = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
  return ec ? 0 : static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// The count once it has not changed for a tenth of a second: a connection
// that has just been answered may still be open for a moment.
size_t SettledDescriptors(pid_t pid) {
  size_t count = OpenDescriptors(pid);
  for (int same = 0, tries = 0; same < 5 && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    size_t now = OpenDescriptors(pid);
    same = now == count ? same + 1 : 0;
    count = now;
  }
  return count;
}

class WebLimitsTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
  void Serve() {
    server_ = StartServe(dir_.path());
    ASSERT_TRUE(server_.process);
    pid_ = server_.process->pid();
  }
  void ExpectHostsAnswered(int times) {
    HttpClient client(server_.port);
    for (int i = 0; i < times; ++i) {
      auto res = client.Get("/api/hosts");
      ASSERT_TRUE(res) << res.error();
      EXPECT_EQ(res->status, 200);
    }
  }

  RunningServer server_;
  pid_t pid_ = 0;
};

// One client sends 20 MB of header lines: the server reads no more than its
// limit of the header block, answers 431 (or the client sees the connection
// end), stays small, and answers others before and after.
TEST_F(WebLimitsTest, HeaderFloodIsCutOffWhileOthersAreAnswered) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  ExpectHostsAnswered(2);
  const long rss_before = ProcStatusField(pid_, "VmRSS:");
  int flood = ConnectLoopback(server_.port);
  ASSERT_GE(flood, 0);
  SetTimeouts(flood);
  std::string block;
  while (block.size() < 64 * 1024) block += "X-Flood: " + std::string(89, 'a') + "\r\n";
  ASSERT_TRUE(SendAll(flood, "GET /api/hosts HTTP/1.1\r\nHost: x\r\n"));
  size_t sent = 0;
  for (; sent < kMiBBytes / 2; sent += block.size()) ASSERT_TRUE(SendAll(flood, block));
  // Half a mebibyte of header lines waits in the server; others are answered.
  ExpectHostsAnswered(3);
  while (sent < 20 * kMiBBytes && SendAll(flood, block)) sent += block.size();
  bool ended = false;
  std::string answer = ReadToEnd(flood, &ended);
  ::close(flood);
  EXPECT_TRUE(ended) << "the server still waits for the end of the header block";
  EXPECT_LT(sent, 20 * kMiBBytes) << "the server took the whole flood";
  EXPECT_TRUE(answer.empty() || answer ==
                                    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: "
                                    "close\r\nContent-Length: 0\r\n\r\n")
      << answer.substr(0, 200);
  ExpectHostsAnswered(3);
  const long peak = ProcStatusField(pid_, "VmHWM:");
  std::printf("header flood: %zu bytes sent, resident %ld KiB before, peak %ld KiB\n", sent,
              rss_before, peak);
  if (kSanitized) {
    EXPECT_LT(peak - rss_before, 64 * kMiB);
  } else {
    EXPECT_LT(peak, 64 * kMiB);
  }
}

// Bodies of 50 MB, with a length and chunked, are read and dropped in small
// pieces: the answer comes, the next request on the connection too, and the
// server's peak memory grows by far less than a body.
TEST_F(WebLimitsTest, LargeBodiesAreDroppedAsTheyArrive) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  ExpectHostsAnswered(2);
  const long peak_before = ProcStatusField(pid_, "VmHWM:");
  const std::string piece(kMiBBytes, 'b');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
  struct Case {
    const char* name;
    std::string head;
    std::string piece;
    std::string end;
  };
  const Case cases[] = {
      {"Content-Length", "POST /api/hosts HTTP/1.1\r\nHost: x\r\nContent-Length: 52428800\r\n\r\n",
       piece, ""},
      {"chunked", "PUT /api/hosts HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
       size_line + piece + "\r\n", "0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    HttpClient client(server_.port);
    client.set_keep_alive(true);
    ASSERT_TRUE(client.SendRaw(c.head)) << c.name;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(client.SendRaw(c.piece)) << c.name;
    ASSERT_TRUE(client.SendRaw(c.end)) << c.name;
    auto res = client.ReadResponse();
    ASSERT_TRUE(res) << c.name << ": " << res.error();
    EXPECT_EQ(res->status, 200) << c.name;
    EXPECT_EQ(res->body, "[]\n") << c.name;
    auto next = client.Get("/api/hosts");
    ASSERT_TRUE(next) << c.name << ": " << next.error();
    EXPECT_EQ(next->body, "[]\n") << c.name;
  }
  const long peak_after = ProcStatusField(pid_, "VmHWM:");
  std::printf("50 MB bodies: peak %ld KiB before, %ld KiB after\n", peak_before, peak_after);
  EXPECT_LT(peak_after - peak_before, 16 * kMiB);
}

// A thousand clients that connect and send nothing, or half a request, and
// wait: the server takes them all although it started with a low limit of
// open files, a few KiB each, and answers others at once.
TEST_F(WebLimitsTest, AThousandIdleConnectionsKeepNobodyWaiting) {
  constexpr int kIdle = 1000;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < kIdle + 200) {
    GTEST_SKIP() << "the hard limit of open files is " << limit.rlim_max;
  }
  // The server starts with a soft limit below the thousand (many systems
  // have 1,024); this process takes the hard one for the clients' sockets.
  const rlim_t low_limit = 512;
  rlimit low = limit;
  low.rlim_cur = std::min(low_limit, limit.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  Serve();
  rlimit high = limit;
  high.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &high), 0);
  ASSERT_TRUE(server_.process);
  ExpectHostsAnswered(2);
  const long rss_before = ProcStatusField(pid_, "VmRSS:");
  const size_t fds_before = SettledDescriptors(pid_);

  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) {
    int sock = ConnectLoopback(server_.port);
    ASSERT_GE(sock, 0) << "idle client " << i << ": " << std::strerror(errno);
    idle.push_back(sock);
    if (i % 2 == 1) {
      ASSERT_TRUE(SendAll(sock, "GET /api/hosts HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
  }
  // The server has taken every one of them.
  auto until = Clock::now() + seconds(30);
  while (OpenDescriptors(pid_) < fds_before + kIdle && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(OpenDescriptors(pid_), fds_before + kIdle);

  auto start = Clock::now();
  ExpectHostsAnswered(20);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  const long rss_after = ProcStatusField(pid_, "VmRSS:");
  std::printf(
      "%d idle connections: resident %ld KiB before, %ld KiB with them; 20 requests took %lld ms\n",
      kIdle, rss_before, rss_after, static_cast<long long>(took.count()));
  EXPECT_LT(took, seconds(10));
  if (!kSanitized) {
    EXPECT_LT((rss_after - rss_before) * 1024 / kIdle, 8 * 1024) << "bytes per idle connection";
  }
  for (int sock : idle) {
    char byte;
    // Still open: nothing to read, and no end of stream.
    EXPECT_EQ(::recv(sock, &byte, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
    ::close(sock);
  }
  EXPECT_FALSE(server_.process->Poll()) << server_.process->err();
}

// At its cap of connections (here 256 descriptors less the 64 it keeps) the
// server closes the connection idle longest to admit a new client: behind
// 2,000 clients that connected and sent nothing, a new one is answered
// within a second, and so is one whose request was in progress from before
// them all, which is never closed for another.
TEST_F(WebLimitsTest, AtTheCapTheLongestIdleMakesRoom) {
  constexpr int kIdle = 2000;
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_cur < kIdle + 200) {
    GTEST_SKIP() << "the limit of open files is " << limit.rlim_cur;
  }
  const int port = FreeLoopbackPort();
  ChildProcess server(ChildOptions{
      .args = {"--nofile=256", "--", KORVANE_BIN, "serve", "127.0.0.1:" + std::to_string(port)},
      .cwd = dir_.path(),
      .program = "/usr/bin/prlimit"});
  ASSERT_TRUE(WaitListening(server, port)) << server.err();
  int in_progress = ConnectLoopback(port);
  ASSERT_GE(in_progress, 0);
  SetTimeouts(in_progress);
  ASSERT_TRUE(SendAll(in_progress, "GET /api/hosts HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<int> idle;
  for (int i = 0; i < kIdle; ++i) {
    int sock = ConnectLoopback(port);
    ASSERT_GE(sock, 0) << "idle client " << i << ": " << std::strerror(errno);
    idle.push_back(sock);
  }
  const auto start = Clock::now();
  auto res = HttpClient(port).Get("/api/hosts");
  const auto took = Clock::now() - start;
  ASSERT_TRUE(res) << res.error();
  EXPECT_EQ(res->status, 200);
  EXPECT_LT(took, seconds(1));
  std::printf(
      "behind %d idle connections answered in %lld ms\n", kIdle,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

  ASSERT_TRUE(SendAll(in_progress, "Connection: close\r\n\r\n"));
  EXPECT_EQ(ReadToEnd(in_progress).substr(0, 15), "HTTP/1.1 200 OK");
  ::close(in_progress);
  // The oldest idle clients made the room: the first one was closed.
  char byte;
  timeval wait{5, 0};
  ::setsockopt(idle.front(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  EXPECT_EQ(::recv(idle.front(), &byte, 1, 0), 0);
  for (int sock : idle) ::close(sock);
  EXPECT_FALSE(server.Poll()) << server.err();
}

// Clients ask for a page of megabytes and do not read, through a small
// receive buffer; there are more of them than the server has threads. The
// others are answered meanwhile, and the slow ones still get the whole page
// in the end.
TEST_F(WebLimitsTest, ASlowReaderHoldsUpNobody) {
  // More than the kernel buffers of both sides hold (4 MiB at most for the
  // server's sending side by default), so the server's write must wait.
  FillStore(db(), 50000, 100, 500);
  ASSERT_NO_FATAL_FAILURE(Serve());
  auto page = HttpClient(server_.port).Get("/");
  ASSERT_TRUE(page) << page.error();
  ASSERT_GT(page->body.size(), 5 * kMiBBytes);

  const int slow_count = 2 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  std::vector<int> slow;
  for (int i = 0; i < slow_count; ++i) {
    slow.push_back(ConnectLoopback(server_.port, 4096));
    ASSERT_GE(slow.back(), 0);
    SetTimeouts(slow.back());
    ASSERT_TRUE(SendAll(slow.back(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  auto start = Clock::now();
  HttpClient other(server_.port);
  for (int i = 0; i < 10; ++i) {
    auto res = other.Get(i % 2 == 0 ? "/api/secrets" : "/api/vorgaenge");
    ASSERT_TRUE(res) << res.error();
    EXPECT_EQ(res->status, 200);
  }
  EXPECT_LT(Clock::now() - start, seconds(10));

  for (int sock : slow) {
    std::string answer = ReadToEnd(sock);
    ::close(sock);
    size_t body_at = answer.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos);
    EXPECT_TRUE(answer.substr(body_at + 4) == page->body) << "a slow client's page differs";
  }
}

}  // namespace
}  // namespace korvane::test
