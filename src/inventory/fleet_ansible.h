// A fleet from what `ansible-inventory --list --export` writes: every host,
// its own variables, all its group memberships (a host of a child group is
// a member of each group above it too), and the groups' variables, so that
// any inventory Ansible reads (INI, YAML, a script) comes in as Ansible
// reads it. The variables of `all` become host variables where neither the
// host nor one of its groups sets the key, which is where Ansible would take
// them from. A value that is no text is kept as its compact JSON
// (2222, true, ["a","b"]); null is no value. Besides the variables, the fields are derived:
// the address from ansible_host (a private one to vpn_ip, others to
// public_ip), arch from ansible_architecture (x86_64 as amd64), os from
// ansible_distribution and its version, each as the host would see it (its
// own variable, else a group's, else all's). Thread-safe.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "inventory/fleet.h"

namespace korvane::inventory {

// The fleet of the JSON text; source names it in messages. Errors: not JSON,
// or not an object of groups (`<source>: ...`).
Result<Fleet> FleetFromAnsibleJson(std::string_view json, std::string_view source);

// The JSON that ansible-inventory gives for the inventory (a path), run as
// a child process; its messages go to our standard error. A source it
// cannot parse fails it.
Result<std::string> AnsibleInventoryJson(const std::string& inventory);

}  // namespace korvane::inventory
