// Hosts: adding one, listing the live ones, showing one with its secret
// references and latest operations, changing a field, and retiring one with
// its live secret references. A
// host's architecture is one of a fixed set of words; names of live hosts
// are unique (the store's index).
#pragma once
#include <array>
#include <string_view>

#include "base/status.h"
#include "cli/command.h"
#include "inventory/change.h"

namespace korvane::inventory {

// The architecture words a host may carry; stored as typed, so "arm64" and
// "aarch64" stay two values.
inline constexpr std::array<std::string_view, 3> kValidArch = {"amd64", "arm64", "aarch64"};

// The fields "host set" may change.
inline constexpr Field kHostFields[] = {
    {"name", true},    {"arch", true},       {"os", true},         {"rolle", false},
    {"vpn_ip", false}, {"public_ip", false}, {"kommentar", false},
};

// The handlers of "host" (inventory/inventory.cpp routes them); c.args are
// the words after the subcommand word, at least the row's min_args of them.

// c.args: <name> <arch> <os> [rolle] [vpn_ip] [public_ip]
Status AddHost(cli::Context& c);
// Live hosts by name; c.args: listing words (cli/listing_words.h).
Status ListHosts(cli::Context& c);
// c.args: <name>, and --json anywhere. Every field of the live host, its
// live secret references and its 5 latest live operations, as aligned blocks
// or one JSON object.
Status ShowHost(cli::Context& c);
// c.args: <name> <feld> <wert>; one transaction.
Status ChangeHost(cli::Context& c);
// c.args: <name>. Marks the live host, its live secret references, variables
// and memberships deleted, all with one change time, in one transaction; prints the host's
// line, then one line per reference by service, then name.
Status RemoveHost(cli::Context& c);

}  // namespace korvane::inventory
