// Running another program as a child process with an argument vector (no
// shell, so no word of it is ever interpreted) and taking what it writes on
// standard output. Its standard input is /dev/null; its standard error is
// ours, so its own messages reach the user. For the tools whose reading of
// their formats is the reference (ansible-inventory, ssh -G). Blocks the
// calling thread until the child ends.
#pragma once
#include <string>
#include <vector>

#include "base/status.h"

namespace korvane {

// Runs argv[0], looked up in PATH, with argv and our environment with the
// settings of set ("NAME=value") added or replacing ours, and returns its
// standard output. Errors: `<program> nicht gefunden`, `<program> starten: <system
// message>`, `<program> endete mit Status <n>` (or `durch Signal <n>`).
// REQUIRES: argv is not empty.
Result<std::string> RunProgram(const std::vector<std::string>& argv,
                               const std::vector<std::string>& set = {});

}  // namespace korvane
