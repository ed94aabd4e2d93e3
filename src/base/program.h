// Running another program as a child process and collecting what it
// writes: the program found on the PATH (or named by a path), its words as
// an argument vector that no shell reads, a working folder, variables set
// for it beside the inherited environment, standard input from /dev/null.
// Its standard error is collected too, or passed through to ours so that
// its own messages reach the user. For commands that hand work to a tool
// (git, ansible-inventory, ssh -G). Blocks the calling thread until the
// child ends; any thread may call it.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace korvane {

struct ProgramResult {
  int status = -1;  // the exit status, 128 + the signal's number when killed
  int signal = 0;   // the signal's number when killed, else 0
  std::string out;  // what it wrote on standard output
  std::string err;  // ... and on standard error (empty when passed through)
};

// Where the child's standard error goes.
enum class ChildErrors { kCollect, kPassThrough };

// A variable set for the child, replacing one of the same name.
using EnvSetting = std::pair<std::string_view, std::string_view>;

// Runs args[0] with args in folder cwd (empty: this process's) and waits
// for it. A program that cannot be started: "<args[0]> starten: <system
// message>". REQUIRES: args is not empty.
Result<ProgramResult> RunProgram(std::span<const std::string> args, std::string_view cwd,
                                 std::span<const EnvSetting> env = {},
                                 ChildErrors errors = ChildErrors::kCollect);

// Runs args[0] with args in this process's folder, its standard error
// passed through, and returns its standard output when it exits with status
// 0. Errors: "<args[0]> nicht gefunden", "<args[0]> starten: <system
// message>", "<args[0]> endete mit Status <n>" (or "durch Signal <n>").
// REQUIRES: args is not empty.
Result<std::string> ProgramOutput(std::span<const std::string> args,
                                  std::span<const EnvSetting> env = {});

// Whether name (without a slash) is an executable file in a folder of the
// PATH.
bool OnPath(std::string_view name);

}  // namespace korvane
