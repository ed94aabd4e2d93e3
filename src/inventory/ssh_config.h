// The live hosts as an OpenSSH client configuration for "Include": one
// "Host <name>" block per live host with an address ("HostName": the VPN
// address, else the public address), in name order. A name that OpenSSH
// would not read as one plain pattern (white space, *, ?, !, commas, "#",
// quotes, backslashes, control characters), or an address it would not read
// as one plain word (the same, and %), leaves its host out with a note on
// err naming it. Runs on the caller's thread.
#pragma once
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::inventory {

// The configuration on c.out; the notes on left-out hosts go to c.err.
Status SshConfig(cli::Context& c);

// Whether OpenSSH reads name as a host pattern that matches only itself.
bool IsPlainSshPattern(std::string_view name);

}  // namespace korvane::inventory
