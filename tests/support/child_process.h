// Test support: one way to run a program as a child process. Standard input
// comes from /dev/null, a file or a pipe; standard output and error go to
// pipes (read by Communicate) or to files in a folder of the child's own,
// or standard output to a terminal (a pseudo-terminal in raw mode, which
// passes every byte unchanged), read by Communicate.
// The child dies with the test process; the destructor kills one still
// running. One object is used by one thread.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace korvane::test {

// Environment changes for a child: a nullopt value removes the variable.
// KORVANE_DB is always removed unless given here, so no test ever reaches a
// store through the developer's own environment.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ChildOptions {
  std::vector<std::string> args{};  // the words after the program
  std::string cwd{};                // working folder; empty: the current one
  std::string program{};            // empty: the korvane binary just built
  EnvChanges env{};
  std::string stdin_file{};      // standard input read from this file
  bool stdin_pipe = false;       // standard input written by Communicate
  bool capture_output = false;   // outputs to pipes for Communicate, else to files
  bool stdout_terminal = false;  // standard output to a terminal, read by Communicate
};

class ChildProcess {
 public:
  explicit ChildProcess(ChildOptions options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the child could be started; a failure has failed the test.
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit status (128 + signal number when killed) once the child has
  // ended, without waiting.
  std::optional<int> Poll();
  // The exit status once the child ends within limit, else nullopt.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);
  int Wait();
  // SIGKILL, then wait. Returns whether the child was still running.
  bool Kill();

  // Writes text to the child's standard input and leaves it open; false
  // when the child stopped reading. REQUIRES: stdin_pipe.
  bool WriteInput(std::string_view text);

  // REQUIRES: stdin_pipe and capture_output. Writes input, reads both
  // outputs until the child closes them, waits; returns {out, err}.
  std::pair<std::string, std::string> Communicate(const std::string& input);

  // The output files, when the outputs are not captured.
  std::string out() const;
  std::string err() const;

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int stdin_fd_ = -1, stdout_fd_ = -1, stderr_fd_ = -1;  // our pipe ends
};

// A number field of /proc/<pid>/status, such as "VmRSS:" or "VmHWM:" (in
// KiB) or "Threads:"; -1 when the process or the field is not there.
long ProcStatusField(pid_t pid, std::string_view field);

}  // namespace korvane::test
