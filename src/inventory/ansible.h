// The live hosts as a dynamic inventory for Ansible's "script" inventory
// plugin: "--list" gives the groups rolle_<rolle>, arch_<arch> and os_<os>
// (each character outside [A-Za-z0-9_] as "_", as Ansible names groups)
// beside every group the hosts are members of by hand (a derived group and
// one of the same name are one group), each with its group variables under
// "vars" where it has any; every live host in "all"; and each host's
// variables under _meta.hostvars; "--host <name>" gives one host's
// variables ({} for a name no live host has). Variables: ansible_host (the
// VPN address, else the public address) and korvane_id, korvane_arch,
// korvane_os, korvane_rolle, korvane_vpn_ip, korvane_public_ip,
// korvane_kommentar, each only with a value (an empty text is none), and
// over them the host's own variables (its own ansible_host wins). A host
// named "all", "ungrouped", "_meta" or as one of the groups is left out, with
// a note on c.err. One JSON document in the dump's layout, written in
// pieces of 1 MiB (a store that fails to read a later host leaves the
// pieces before). Runs on the caller's thread; reads one state of the store
// (one read transaction).
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::inventory {

// c.args: --list | --host <name>; anything else: the row's usage message.
Status AnsibleInventory(cli::Context& c);

// prefix followed by value with every character outside [A-Za-z0-9_] as "_".
std::string AnsibleGroupName(std::string_view prefix, std::string_view value);

}  // namespace korvane::inventory
