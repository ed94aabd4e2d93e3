// Child processes by fork and exec, so that the child can be told to die with
// its parent; between the two only async-signal-safe calls are made.
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Starts a program with chosen arguments, environment, folder and streams, and lets a test feed,
// drain, await or kill it. The constructor prepares everything before the fork and keeps the
// parent's ends of pipes or terminal in the three descriptor members. Output goes to those ends,
// which Communicate drains, or to files in logs_, which out and err read. Poll and Wait store the
// exit status in status_ when they reap the child, and later calls answer from it, because a child
// can be reaped only once.
extern char** environ;

namespace korvane::test {

namespace {

std::vector<std::string> Environment(const EnvChanges& changes) {
  std::map<std::string, std::optional<std::string>> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Dropped before the changes are applied, so the caller's own setting never leaks into the
  // child, yet a test can still set one.
  vars.erase("KORVANE_DB");
  for (const auto& [name, value] : changes) vars[name] = value;
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) {
    // A change without a value removes the variable, since it is left out here.
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers lead into texts, which must stay alive and unchanged until execve; the closing null
// marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int StatusOf(int wstatus) {
  // A child killed by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, becomes 137.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The child's side of its three streams, and ours where they are pipes.
struct Streams {
  int child[3] = {-1, -1, -1};
  int ours[3] = {-1, -1, -1};
};

// A child that ends before reading all its input must not take the test
// process down with SIGPIPE; the write then simply fails.
void IgnoreSigpipe() {
  static const bool kIgnored = (::signal(SIGPIPE, SIG_IGN), true);
  (void)kIgnored;
}

// A pseudo-terminal in raw mode, so that the bytes written to it arrive
// unchanged (no line feed turned into carriage return and line feed).
bool MakeTerminal(int& ours, int& child) {
  ours = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ours < 0 || ::grantpt(ours) != 0 || ::unlockpt(ours) != 0) return false;
  const char* name = ::ptsname(ours);
  if (name == nullptr) return false;
  child = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (child < 0 || ::tcgetattr(child, &mode) != 0) return false;
  ::cfmakeraw(&mode);
  return ::tcsetattr(child, TCSANOW, &mode) == 0;
}

bool MakeStreams(const ChildOptions& options, const TempDir& logs, Streams& s) {
  if (options.stdin_pipe) {
    int p[2];
    // Close-on-exec keeps the parent's end out of the new program. A child holding the write end
    // of its own input would never see that input end.
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    s.child[0] = p[0], s.ours[0] = p[1];
  } else {
    const std::string in = options.stdin_file.empty() ? "/dev/null" : options.stdin_file;
    s.child[0] = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  }
  for (int fd : {1, 2}) {
    // The terminal takes precedence over capture_output for standard output; standard error still
    // follows capture_output.
    if (fd == 1 && options.stdout_terminal) {
      if (!MakeTerminal(s.ours[1], s.child[1])) return false;
    } else if (options.capture_output) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return false;
      s.child[fd] = p[1], s.ours[fd] = p[0];
    } else {
      const std::string file = logs / (fd == 1 ? "out" : "err");
      s.child[fd] = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
  }
  return s.child[0] >= 0 && s.child[1] >= 0 && s.child[2] >= 0;
}

}  // namespace

ChildProcess::ChildProcess(ChildOptions options) {
  const std::string program = options.program.empty() ? KORVANE_BIN : options.program;
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_text = Environment(options.env);
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<char*> envp = Pointers(env_text);
  Streams s;
  if (!MakeStreams(options, logs_, s)) {
    ADD_FAILURE() << "child streams: " << std::strerror(errno);
  } else {
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
    // Taken before the fork so that the child can compare. If the parent died before prctl took
    // effect, no death signal would come, but getppid would already differ.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      if (cwd != nullptr && ::chdir(cwd) != 0) ::_exit(127);
      // The copies made by dup2 stay open across execve, while the originals close there.
      for (int fd = 0; fd < 3; ++fd) ::dup2(s.child[fd], fd);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    // A failed fork leaves -1 here, and the other methods take a pid_ of 0 or less as "no child".
    pid_ = pid;
  }
  // The parent must give up the child's ends: while it held a pipe's write end, reading that pipe
  // would never reach its end.
  for (int fd = 0; fd < 3; ++fd) {
    if (s.child[fd] >= 0) ::close(s.child[fd]);
  }
  stdin_fd_ = s.ours[0], stdout_fd_ = s.ours[1], stderr_fd_ = s.ours[2];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) Kill();
  for (int fd : {stdin_fd_, stdout_fd_, stderr_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::optional<int> ChildProcess::Poll() {
  if (pid_ <= 0 || status_) return status_;
  int wstatus = 0;
  if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) status_ = StatusOf(wstatus);
  return status_;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Polls before looking at the clock, so even a limit of zero checks once. Running out of time
    // leaves the child running.
    if (Poll() || pid_ <= 0) return status_;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Blocks without reading any output, so a child that fills a captured pipe would never end;
// Communicate drains first and then calls this.
int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (status_) return *status_;
  int wstatus = 0;
  while (::waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  status_ = StatusOf(wstatus);
  return *status_;
}

bool ChildProcess::Kill() {
  if (pid_ <= 0 || status_) return false;
  ::kill(pid_, SIGKILL);
  Wait();
  // An exit just before the signal shows as a normal status.
  return *status_ == 128 + SIGKILL;
}

bool ChildProcess::WriteInput(std::string_view text) {
  IgnoreSigpipe();
  while (!text.empty()) {
    ssize_t n = ::write(stdin_fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A pipe may take only part of the text, so the loop goes on with the rest.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::pair<std::string, std::string> ChildProcess::Communicate(const std::string& input) {
  IgnoreSigpipe();
  std::string out, err;
  size_t written = 0;
  int in_fd = stdin_fd_;
  // Ownership moves to the local variable, so the destructor does not close the descriptor a
  // second time.
  stdin_fd_ = -1;
  // A blocking write of a large input could wait for a child that itself waits for its full output
  // pipe to be read.
  if (in_fd >= 0) ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  // With nothing to send, closing at once tells the child that its input has ended.
  if (in_fd >= 0 && input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  }
  while (stdout_fd_ >= 0 || stderr_fd_ >= 0) {
    // poll skips negative descriptors, so closed streams keep their slots and the indexes below
    // stay valid.
    pollfd fds[3] = {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // A terminal whose other side was closed reads as EIO, not as its end.
        int& fd = i == 0 ? stdout_fd_ : stderr_fd_;
        ::close(fd);
        fd = -1;
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A full pipe or an interruption is tried again. Another error, such as a child that stopped
      // reading, ends the input early without failing the call.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) ::close(in_fd);
  Wait();
  return {std::move(out), std::move(err)};
}

long ProcStatusField(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field must include its colon: for "Threads:" and a line "Threads:", tab, "3", atol skips
    // the tab and gives 3. A process or field that does not exist gives -1.
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// Empty when output went to a pipe or terminal, as no such file was written then.
std::string ChildProcess::out() const { return ReadWhole(logs_ / "out"); }
std::string ChildProcess::err() const { return ReadWhole(logs_ / "err"); }

}  // namespace korvane::test
