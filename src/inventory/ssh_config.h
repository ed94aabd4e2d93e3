// The live hosts as an OpenSSH client configuration for "Include": a first
// comment line saying the file is generated and by which command, then one
// "Host <name>" block per live host with something to say, in name order:
// "HostName" (the host's own ansible_host variable, else the VPN address,
// else the public address), and from its own variables "User"
// (ansible_user), "Port" (ansible_port), "IdentityFile"
// (ansible_ssh_private_key_file) and "ProxyJump" (ssh_proxyjump). A name
// that OpenSSH would not read as one plain pattern (white space, *, ?, !,
// commas, "#", quotes, backslashes, control characters), an address or
// value it would not read as one plain word (the same, and %), or a port
// that is no number from 1 to 65535 leaves its host out with a note on err
// naming it. Runs on the caller's thread; reads one state of the store.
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
