// The child through posix_spawnp(3), its standard output read from a pipe
// until it closes, then its status by waitpid(2).
#include "base/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Runs a child with its standard input empty and returns what it wrote on standard output,
// provided it exits with status 0. RunProgram sets up the pipe, the argument and environment
// arrays and the spawn actions, then reads to end of file before it waits, so a full pipe cannot
// block the child for good. Fd and SpawnActions release their resources on each early return.
extern char** environ;

namespace korvane {

namespace {

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  // A copy would close the same descriptor a second time.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<std::string> RunProgram(const std::vector<std::string>& argv,
                               const std::vector<std::string>& set) {
  const std::string& program = argv.front();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Fail(program + " starten: " + std::strerror(errno));
  Fd read_end(ends[0]);
  Fd write_end(ends[1]);
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  // These pointers refer to the strings in set, so no copy is made; set must outlive the spawn
  // call.
  for (const std::string& setting : set) env.push_back(const_cast<char*>(setting.c_str()));
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string_view existing(*var);
    // Keeping the "=" makes the whole name count: for "PATH=/bin" the prefix is "PATH=", which a
    // setting "PATHX=1" does not match.
    const std::string_view name = existing.substr(0, existing.find('=') + 1);  // with its "="
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& setting) {
      return std::string_view(setting).starts_with(name);
    });
    if (!replaced) env.push_back(*var);
  }
  env.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, args.data(), env.data());
  // The parent's copy of the write end has to go before the loop, or read would wait for an end of
  // file that cannot come.
  write_end.Close();
  // posix_spawnp returns its error number rather than setting errno, hence the test on spawned.
  if (spawned == ENOENT) return Fail(program + " nicht gefunden");
  if (spawned != 0) return Fail(program + " starten: " + std::strerror(spawned));

  std::string output;
  char buffer[65536];
  int read_errno = 0;
  for (;;) {
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      // The error is kept rather than returned here, so that the child is still reaped and leaves
      // no zombie.
      read_errno = errno;
      break;
    }
  }
  read_end.Close();  // a child still writing gets SIGPIPE rather than hanging
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(program + " warten: " + std::strerror(errno));
  }
  if (read_errno != 0) return Fail(program + " lesen: " + std::strerror(read_errno));
  // WEXITSTATUS has a meaning only for a child that exited by itself, so death by a signal is
  // ruled out first.
  if (WIFSIGNALED(status))
    return Fail(program + " endete durch Signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0)
    return Fail(program + " endete mit Status " + std::to_string(WEXITSTATUS(status)));
  return output;
}

}  // namespace korvane
