// Test support for the web overview: `korvane serve` as a child process on a
// loopback port, killed when the test ends however it ends.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/http_client.h"

namespace korvane::test {

// `korvane serve` started in cwd with the given words after "serve"; its
// outputs go to files (ChildProcess::out/err).
std::unique_ptr<ChildProcess> StartServeProcess(const std::string& cwd,
                                                const std::vector<std::string>& words);

// Whether port on 127.0.0.1 takes connections before the process ends or a
// generous limit passes.
bool WaitListening(ChildProcess& process, int port);

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLoopbackPort();

// A socket connected to 127.0.0.1:port, or -1 (errno tells why); with a
// receive buffer of that many bytes when given (set before connecting, so
// the window the peer sees stays that small). The caller closes it.
int ConnectLoopback(int port, int receive_buffer = 0);

// `korvane serve 127.0.0.1:<port>` for the store in cwd, listening.
struct RunningServer {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
  // A client for it; keep-alive off unless asked for.
  std::unique_ptr<HttpClient> Client() const;
};
// Fails the test (and returns no process) when no server comes up.
RunningServer StartServe(const std::string& cwd);

// Sends request (the raw bytes) to 127.0.0.1:port and returns all bytes of
// the answer, read until the server closes the connection.
std::string RawExchange(int port, const std::string& request);

// The start-up line for an address.
std::string StartLine(const std::string& address);

}  // namespace korvane::test
