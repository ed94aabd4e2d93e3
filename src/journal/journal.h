// The operations journal as the command word "vorgang", in a table
// (cli/command.h): booking an operation read as JSON from standard input,
// listing the newest operations, showing one, changing its status or a line
// item's, and retiring it. Each command runs on one thread with the handle
// it is given.
#pragma once
#include "cli/command.h"

namespace korvane::journal {

// vorgang add | list [listing words] | show <id> [--json]
//         | status <id> <status> | position <id> <nr> <status> | rm <id>
// The completion offers the status words and, through the lookup "vorgang",
// the short ids of live operations.
cli::CommandTable Commands();

}  // namespace korvane::journal
