// Starts `korvane serve` as a child and waits for it by polling connect().
#include "support/serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace korvane::test {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);
// Generous, for slow sanitizer builds; only bounds a wait, never asserted.
constexpr auto kStartLimit = std::chrono::seconds(30);

// Port and address are stored in network byte order. Port 0 is valid for bind and asks the system
// to choose one.
sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// The probe connection closes without sending anything, so the server sees a client that leaves at
// once.
bool Connects(int port) {
  int sock = ConnectLoopback(port);
  if (sock >= 0) ::close(sock);
  return sock >= 0;
}

}  // namespace

// The steps are chained with &&, so the first that fails skips the rest and its errno is the one
// reported. A receive_buffer of 0 keeps the system's default size.
int ConnectLoopback(int port, int receive_buffer) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(port);
  if (sock >= 0 &&
      (receive_buffer == 0 ||
       ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer) == 0) &&
      ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    return sock;
  }
  // close may overwrite errno, so the cause is saved around it.
  int error = errno;
  if (sock >= 0) ::close(sock);
  errno = error;
  return -1;
}

// Returns without waiting for the server to listen; WaitListening does that.
std::unique_ptr<ChildProcess> StartServeProcess(const std::string& cwd,
                                                const std::vector<std::string>& words) {
  std::vector<std::string> args = {"serve"};
  args.insert(args.end(), words.begin(), words.end());
  return std::make_unique<ChildProcess>(ChildOptions{.args = args, .cwd = cwd});
}

bool WaitListening(ChildProcess& process, int port) {
  auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < until) {
    // The child is checked before the port, so one that has already ended is not taken for
    // listening when another process answers there. Poll's result is tested for having a value, so
    // exit status 0 counts as ended too.
    if (process.Poll() || !process.started()) return false;
    if (Connects(port)) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

// The system picks the port at bind and getsockname reads it back. Closing the socket frees it for
// the server, but also for anyone else, hence the retries in StartServe.
int FreeLoopbackPort() {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(0);
  socklen_t size = sizeof addr;
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    ADD_FAILURE() << "no free port: " << std::strerror(errno);
  }
  ::close(sock);
  return ntohs(addr.sin_port);
}

std::unique_ptr<HttpClient> RunningServer::Client() const {
  return std::make_unique<HttpClient>(port);
}

RunningServer StartServe(const std::string& cwd) {
  // Another process may take the free port before the server binds it;
  // then the server fails to listen and a new port is tried.
  std::string last_error;
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunningServer server;
    server.port = FreeLoopbackPort();
    server.process = StartServeProcess(cwd, {"127.0.0.1:" + std::to_string(server.port)});
    if (WaitListening(*server.process, server.port)) return server;
    // Read now, because the server and its output files belong to this round of the loop.
    last_error = server.process->err();
    // A child still running has used up the whole time limit without listening, which a new port
    // would not cure. Only one that ended gets another try.
    if (!server.process->Poll()) break;
  }
  ADD_FAILURE() << "korvane serve did not come up: " << last_error;
  return {};
}

// The read loop ends when the server closes, so the request must be one after which it does, such
// as one with "Connection: close".
std::string RawExchange(int port, const std::string& request) {
  int sock = ConnectLoopback(port);
  std::string answer;
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
  // would end the test program.
  if (sock < 0 || ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) !=
                      static_cast<ssize_t>(request.size())) {
    ADD_FAILURE() << "send: " << std::strerror(errno);
    if (sock >= 0) ::close(sock);
    return answer;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 is the orderly end of the stream; an error ends the loop too, and the bytes received so
    // far are returned.
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(sock);
  return answer;
}

std::string StartLine(const std::string& address) {
  return "Korvane-Overview (read-only) auf http://" + address +
         "  \u2013 API: /api/hosts|vorgaenge|secrets  \u2013 Strg+C beendet\n";
}

}  // namespace korvane::test
