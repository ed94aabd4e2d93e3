// Starts `korvane serve` through fork and exec so the child can be told to
// die with its parent; waits for it by polling connect() and waitpid().
#include "support/serve.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace korvane::test {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
// Generous, for slow sanitizer builds; only bounds a wait, never asserted.
constexpr auto kStartLimit = std::chrono::seconds(30);

std::vector<std::string> EnvironmentWithoutStore() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "KORVANE_DB=", 11) != 0) env.emplace_back(*e);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

bool Connects(int port) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(port);
  bool ok = ::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(sock);
  return ok;
}

}  // namespace

ServeProcess::ServeProcess(const std::string& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {KORVANE_BIN};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = EnvironmentWithoutStore();
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<char*> envp = Pointers(env_text);
  int out = ::open((logs_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = ::open((logs_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(KORVANE_BIN, argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
  pid_ = pid;
}

ServeProcess::~ServeProcess() {
  if (pid_ <= 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int wstatus = 0;
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
}

std::optional<int> ServeProcess::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || status_) return status_;
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
}

bool ServeProcess::WaitListening(int port) {
  auto until = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (WaitExit(std::chrono::milliseconds(0))) return false;
    if (Connects(port)) return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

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

std::unique_ptr<httplib::Client> RunningServer::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
  client->set_connection_timeout(std::chrono::seconds(30));
  client->set_read_timeout(std::chrono::seconds(30));
  return client;
}

RunningServer StartServe(const std::string& cwd) {
  // Another process may take the free port before the server binds it;
  // then the server fails to listen and a new port is tried.
  std::string last_error;
  for (int attempt = 0; attempt < 3; ++attempt) {
    RunningServer server;
    server.port = FreeLoopbackPort();
    server.process = std::make_unique<ServeProcess>(
        cwd, std::vector<std::string>{"serve", "127.0.0.1:" + std::to_string(server.port)});
    if (server.process->WaitListening(server.port)) return server;
    last_error = server.process->err();
    if (!server.process->WaitExit(std::chrono::milliseconds(0))) break;
  }
  ADD_FAILURE() << "korvane serve did not come up: " << last_error;
  return {};
}

std::string RawExchange(int port, const std::string& request) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(port);
  std::string answer;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ADD_FAILURE() << "send: " << std::strerror(errno);
    ::close(sock);
    return answer;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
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
