// `korvane serve` against hostile clients, measured on the real server: a
// header sent one byte a second is cut off at 10 s; a thousand clients
// flooding header lines keep the server within 128 MiB while a new client is
// answered within a second; ten thousand idle connections within 64 MiB.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr long kMiB = 1024;  // in the KiB of /proc/<pid>/status

class ServerMemory : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 10500)
      GTEST_SKIP() << "the hard limit of open files is " << limit.rlim_max;
    server_ = StartServe(dir_.path());
    ASSERT_TRUE(server_.process);
  }
  // How long /api/hosts takes for a new client.
  std::chrono::milliseconds TimeHosts() {
    auto start = Clock::now();
    auto res = server_.Client()->Get("/api/hosts");
    EXPECT_TRUE(res) << res.error();
    if (res) {
      EXPECT_EQ(res->status, 200);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
  RunningServer server_;
};

TEST_F(ServerMemory, AHeaderSentByteByByteIsCutAtTenSeconds) {
  int sock = ConnectLoopback(server_.port);
  ASSERT_GE(sock, 0);
  const std::string request =
      "GET /api/hosts HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaa";
  auto first = Clock::now();
  for (char byte : request) {
    if (::send(sock, &byte, 1, MSG_NOSIGNAL) != 1) break;
    char got;
    // Nothing comes back until the end, which comes as the end of stream.
    pollfd p{sock, POLLIN, 0};
    if (::poll(&p, 1, 1000) > 0 && ::recv(sock, &got, 1, 0) <= 0) break;
  }
  const double cut = std::chrono::duration<double>(Clock::now() - first).count();
  ::close(sock);
  std::printf("slow header cut after %.1f s\n", cut);
  EXPECT_GE(cut, 9.5);
  EXPECT_LE(cut, 12.0);
}

TEST_F(ServerMemory, FloodingAndIdleClientsStayWithinTheBudget) {
  // 1,000 clients send header lines as fast as they can for 4 s, each
  // connecting again when the server ends its connection.
  constexpr int kFlooders = 1000;
  const std::string start = "GET /api/hosts HTTP/1.1\r\nHost: x\r\n";
  std::string lines;
  while (lines.size() < 16384) lines += "X-Flood: " + std::string(60, 'a') + "\r\n";
  std::vector<int> socks(kFlooders, -1);
  auto open_one = [&](int& sock) {
    sock = ConnectLoopback(server_.port);
    if (sock < 0) return;
    ::fcntl(sock, F_SETFL, O_NONBLOCK);
    (void)::send(sock, start.data(), start.size(), MSG_NOSIGNAL);
  };
  for (int& sock : socks) open_one(sock);
  std::vector<std::chrono::milliseconds> waits;
  std::thread prober([&] {
    for (int i = 0; i < 6; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      waits.push_back(TimeHosts());
    }
  });
  const auto until = Clock::now() + std::chrono::seconds(4);
  char drop[4096];
  std::vector<pollfd> ready(kFlooders);
  while (Clock::now() < until) {
    // Send to every client that can take more, as fast as the server reads;
    // wait (rather than spin) while none can, so that the server and the
    // new client get the processor the flood does not need.
    for (int i = 0; i < kFlooders; ++i) {
      if (socks[i] < 0) open_one(socks[i]);
      ready[i] = {socks[i], POLLOUT | POLLIN, 0};
    }
    if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
    for (int i = 0; i < kFlooders; ++i) {
      int& sock = socks[i];
      if (sock < 0 || ready[i].revents == 0) continue;
      ssize_t n = 1;
      if (ready[i].revents & POLLOUT)
        n = ::send(sock, lines.data(), lines.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      while (::recv(sock, drop, sizeof drop, MSG_DONTWAIT) > 0) {
      }
      if ((n < 0 && errno != EAGAIN) || (ready[i].revents & (POLLERR | POLLHUP))) {
        ::close(sock);
        sock = -1;
      }
    }
  }
  prober.join();
  const long flood_peak = ProcStatusField(server_.process->pid(), "VmHWM:");
  for (int sock : socks) {
    if (sock >= 0) ::close(sock);
  }
  std::chrono::milliseconds slowest{0};
  for (auto wait : waits) {
    slowest = std::max(slowest, wait);
    std::printf("new client: %lld ms\n", static_cast<long long>(wait.count()));
  }
  std::printf("flood: %d clients, peak %ld KiB, slowest new client %lld ms\n", kFlooders,
              flood_peak, static_cast<long long>(slowest.count()));
  EXPECT_LE(flood_peak, 128 * kMiB);
  EXPECT_LT(slowest, std::chrono::seconds(1));

  // 10,000 idle connections, on a fresh server.
  server_.process->Kill();
  server_ = StartServe(dir_.path());
  ASSERT_TRUE(server_.process);
  std::vector<int> idle;
  for (int i = 0; i < 10000; ++i) {
    int sock = ConnectLoopback(server_.port);
    ASSERT_GE(sock, 0) << "idle client " << i;
    idle.push_back(sock);
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(TimeHosts(), std::chrono::seconds(1));
  const long idle_peak = ProcStatusField(server_.process->pid(), "VmHWM:");
  for (int sock : idle) ::close(sock);
  std::printf("idle: 10000 connections, peak %ld KiB\n", idle_peak);
  EXPECT_LE(idle_peak, 64 * kMiB);
}

}  // namespace
}  // namespace korvane::test
