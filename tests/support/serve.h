// Test support for the web overview: `korvane serve` as a child process on a
// loopback port, killed when the test ends however it ends.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

#include "support/cli.h"

namespace korvane::test {

// `korvane args...` started in cwd, standard output and error going to files.
// The destructor kills it; it also dies with the test process.
class ServeProcess {
 public:
  ServeProcess(const std::string& cwd, const std::vector<std::string>& args);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // The exit status once the process has ended within limit, else nullopt.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  // Whether port on 127.0.0.1 takes connections before the process ends or
  // a generous limit passes.
  bool WaitListening(int port);

  std::string out() const { return ReadFile(logs_ / "out"); }
  std::string err() const { return ReadFile(logs_ / "err"); }

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLoopbackPort();

// `korvane serve 127.0.0.1:<port>` for the store in cwd, listening.
struct RunningServer {
  std::unique_ptr<ServeProcess> process;
  int port = 0;
  // A client for it; keep-alive off unless asked for.
  std::unique_ptr<httplib::Client> Client() const;
};
// Fails the test (and returns no process) when no server comes up.
RunningServer StartServe(const std::string& cwd);

// Sends request (the raw bytes) to 127.0.0.1:port and returns all bytes of
// the answer, read until the server closes the connection.
std::string RawExchange(int port, const std::string& request);

// The start-up line for an address.
std::string StartLine(const std::string& address);

}  // namespace korvane::test
