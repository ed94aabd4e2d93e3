// posix_spawnp with pipes for the two outputs (or the first alone), read
// together with poll so that a child filling one pipe never waits for us
// reading the other.
#include "base/program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Runs a child program to its end for its exit status and output, and separately looks for an
// executable on the PATH. Both public runners wrap Run, which makes the pipes, spawns, closes its
// own write ends, drains and then reaps the child. The write ends must go before draining, or end
// of file would not arrive; draining comes before waiting, since a child blocked on a full pipe
// would not exit. Run also hands out the raw spawn error, so that ProgramOutput can tell a missing
// program from other failures.
extern char** environ;

namespace korvane {

namespace {

// Closes what it holds when it goes.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    // Run closes the write ends early and the destructor comes later, when the number may already
    // belong to another descriptor; -1 makes that second call do nothing.
    fd = -1;
  }
};

// The inherited environment with the settings in place of their names.
std::vector<std::string> ChildEnvironment(std::span<const EnvSetting> settings) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    bool replaced = false;
    for (const EnvSetting& setting : settings) {
      // The '=' must follow the name directly: a setting HOME replaces HOME=/root but leaves
      // HOMEPAGE=x alone. The size test keeps the index inside the text.
      if (text.size() > setting.first.size() && text.starts_with(setting.first) &&
          text[setting.first.size()] == '=')
        replaced = true;
    }
    if (!replaced) env.emplace_back(text);
  }
  for (const EnvSetting& setting : settings) {
    env.push_back(std::string(setting.first) + "=" + std::string(setting.second));
  }
  return env;
}

// Reads both pipes to their ends (err_fd -1: only the first).
Status Drain(int out_fd, int err_fd, ProgramResult& result) {
  // poll skips entries with a negative descriptor, so err_fd -1 needs no path of its own, and a
  // finished pipe is retired the same way below.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = err_fd < 0 ? 1 : 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Status::Error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN, so every event leads to a read; what is
      // left comes first, then 0 for the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      sinks[i]->append(buffer, static_cast<size_t>(n));
    }
  }
  return Status();
}

// RunProgram, with the system's error number in spawn_error when the
// child could not be started.
Result<ProgramResult> Run(std::span<const std::string> args, std::string_view cwd,
                          std::span<const EnvSetting> env, ChildErrors errors, int& spawn_error) {
  const std::string program = args[0];
  const auto failed = [&](int err) {
    spawn_error = err;
    return Fail(program + " starten: " + std::strerror(err));
  };
  const bool collect_errors = errors == ChildErrors::kCollect;
  int out_pipe[2], err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return failed(errno);
  Fd out_read{out_pipe[0]}, out_write{out_pipe[1]};
  if (collect_errors && ::pipe2(err_pipe, O_CLOEXEC) != 0) return failed(errno);
  Fd err_read{err_pipe[0]}, err_write{err_pipe[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy made by dup2 has no close-on-exec flag, so it survives into the program while the
  // O_CLOEXEC pipe ends close at exec.
  posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
  if (collect_errors) posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
  const std::string folder(cwd);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  // argv and envp only point into args and environment, which must stay alive and unchanged until
  // the spawn returns.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return failed(spawned);
  out_write.Close();
  err_write.Close();

  ProgramResult result;
  Status drained = Drain(out_read.fd, err_read.fd, result);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) return Fail(program + ": warten: " + std::strerror(errno));
  }
  if (!drained.ok()) return Fail(drained);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + result.signal;
  return result;
}

}  // namespace

Result<ProgramResult> RunProgram(std::span<const std::string> args, std::string_view cwd,
                                 std::span<const EnvSetting> env, ChildErrors errors) {
  int spawn_error = 0;
  return Run(args, cwd, env, errors, spawn_error);
}

Result<std::string> ProgramOutput(std::span<const std::string> args,
                                  std::span<const EnvSetting> env) {
  const std::string& program = args[0];
  int spawn_error = 0;
  auto ran = Run(args, "", env, ChildErrors::kPassThrough, spawn_error);
  if (spawn_error == ENOENT) return Fail(program + " nicht gefunden");
  if (!ran) return Fail(ran.error());
  // Tested before the status, because a killed child has a nonzero status too: signal 9 gives 128
  // + 9 = 137.
  if (ran->signal != 0)
    return Fail(program + " endete durch Signal " + std::to_string(ran->signal));
  if (ran->status != 0) return Fail(program + " endete mit Status " + std::to_string(ran->status));
  return std::move(ran->out);
}

bool OnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    // For "/usr/bin::/bin" the loop tries /usr/bin, then "." for the empty entry, then /bin, where
    // no colon is left and the search ends.
    const size_t colon = rest.find(':');
    // An empty entry is the working folder.
    const std::string_view folder = colon == 0 || rest.empty() ? "." : rest.substr(0, colon);
    std::string candidate(folder);
    candidate += '/';
    candidate += name;
    struct stat info {};
    // The regular-file test is needed because X_OK also succeeds on a folder that may be searched.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace korvane
