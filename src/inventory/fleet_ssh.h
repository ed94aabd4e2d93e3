// A fleet from an OpenSSH client configuration: every name of a Host line
// that is no pattern (no *, ?, ! and no leading -), in the order of the
// file and of the files it includes (Include, as ssh reads it: relative to
// ~/.ssh, wildcards expanded, nested at most 16 deep), resolved by the real `ssh -G` so that
// Include, Match and Host * apply as they do when the admin connects. Of what ssh reports, the
// address (hostname), user, port, identity file and ProxyJump are taken as
// the address field (a private one to vpn_ip, others to public_ip) and the
// variables ansible_host, ansible_user, ansible_port, ansible_ssh_private_key_file and
// ssh_proxyjump; a value equal to what ssh gives for the name with no
// configuration at all (`-F /dev/null`) is its default and is not taken.
// Runs ssh twice per name, on the calling thread.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "inventory/fleet.h"

namespace korvane::inventory {

// The Host names of a configuration's text, without patterns, each once.
std::vector<std::string> SshHostNames(std::string_view config);

// The patterns of its Include lines, in order.
std::vector<std::string> SshIncludes(std::string_view config);

// The host record of name from what `ssh -G` printed for it with the
// configuration (resolved) and without one (defaults).
FleetHost FleetHostFromSsh(const std::string& name, std::string_view resolved,
                           std::string_view defaults);

// Reads the file (and those it includes) and resolves each Host name.
// Errors: a file cannot be read (`<path>: ...`); ssh fails for a name.
Result<Fleet> FleetFromSshConfig(const std::string& path);

}  // namespace korvane::inventory
