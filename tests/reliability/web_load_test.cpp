// The overview server under load: wrk with 64 connections over the page and
// the three API paths of a store of 2,000 hosts and 5,000 operations, while
// idle clients hold connections open. Every answer must be 2xx, no socket may
// fail, and resident memory must settle after warm-up.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

#include "support/cli.h"
#include "support/env_number.h"
#include "support/serve.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

constexpr int kConnections = 64;
constexpr int kIdleClients = 40;

// The summary line of rotate.lua as name=value pairs.
std::map<std::string, double> RunWrk(int port, int seconds) {
  std::string command =
      "wrk -t2 -c" + std::to_string(kConnections) + " -d" + std::to_string(seconds) +
      "s --timeout 30s -s " +
      KORVANE_RELIABILITY_DIR "/rotate.lua http://127.0.0.1:" + std::to_string(port) + "/ 2>&1";
  std::map<std::string, double> figures;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run wrk";
    return figures;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  std::printf("%s", output.c_str());
  size_t line = output.find("korvane-load ");
  if (line == std::string::npos) {
    ADD_FAILURE() << "no summary from wrk:\n" << output;
    return figures;
  }
  std::string summary = output.substr(line, output.find('\n', line) - line);
  std::regex pair(R"((\w+)=([0-9.]+))");
  for (std::sregex_iterator it(summary.begin(), summary.end(), pair), end; it != end; ++it) {
    figures[(*it)[1]] = std::stod((*it)[2]);
  }
  return figures;
}

// Resident memory once the connection threads of a run have ended, so that
// both measurements see the server at rest.
long ResidentKiBAtRest(pid_t pid, long threads_at_rest) {
  for (int wait = 0; wait < 500 && ProcStatusField(pid, "Threads:") > threads_at_rest; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ProcStatusField(pid, "VmRSS:");
}

// Connections that send nothing, or half a request, and then wait.
std::vector<int> OpenIdleClients(int port, int count) {
  std::vector<int> sockets;
  for (int i = 0; i < count; ++i) {
    int sock = ConnectLoopback(port);
    if (sock < 0) {
      ADD_FAILURE() << "idle client " << i << " could not connect";
      continue;
    }
    if (i % 2 == 1) {
      const char partial[] = "GET /api/hosts HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      (void)::send(sock, partial, sizeof partial - 1, MSG_NOSIGNAL);
    }
    sockets.push_back(sock);
  }
  return sockets;
}

class ServerUnderLoad : public CliTest {};

TEST_F(ServerUnderLoad, AnswersEveryRequestAndKeepsItsMemory) {
  InitStore();
  FillStore(db(), 2000, 5000, 500);
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  pid_t pid = server.process->pid();
  const long threads_at_rest = ProcStatusField(pid, "Threads:");

  // Warm-up and load run alike, idle clients included, so that both leave
  // the same threads' stacks and allocator arenas behind.
  auto run = [&](const char* phase, int seconds) {
    std::vector<int> idle = OpenIdleClients(server.port, kIdleClients);
    std::printf("%s, with %zu idle clients holding connections:\n", phase, idle.size());
    std::map<std::string, double> figures = RunWrk(server.port, seconds);
    // The idle connections are still open: a new client is answered all the same.
    HttpClient client(server.port);
    auto answer = client.Get("/api/vorgaenge");
    EXPECT_TRUE(answer && answer->status == 200) << "a request behind idle connections failed";
    for (int sock : idle) ::close(sock);
    return figures;
  };
  // The allocator's arenas keep a varying share of freed memory, so the
  // level after warm-up is the higher of two rounds.
  std::map<std::string, double> warm = run("warm-up", 5);
  long warm_kib = ResidentKiBAtRest(pid, threads_at_rest);
  warm = run("warm-up", 5);
  warm_kib = std::max(warm_kib, ResidentKiBAtRest(pid, threads_at_rest));
  std::map<std::string, double> load = run("load", EnvNumber("KORVANE_LOAD_SECONDS", 12));
  long end_kib = ResidentKiBAtRest(pid, threads_at_rest);

  for (const auto* figures : {&warm, &load}) {
    EXPECT_GT(figures->at("requests"), 0);
    for (const char* fault : {"not2xx", "connect", "read", "write", "timeout", "status"}) {
      EXPECT_EQ(figures->at(fault), 0) << fault;
    }
  }
  std::printf("resident memory: %ld KiB after warm-up, %ld KiB at the end\n", warm_kib, end_kib);
  ASSERT_GT(warm_kib, 0);
  EXPECT_LE(end_kib, warm_kib + warm_kib / 10)
      << "resident memory grew by more than 10% under load";
  EXPECT_FALSE(server.process->Poll()) << server.process->err();
}

}  // namespace
}  // namespace korvane::test
