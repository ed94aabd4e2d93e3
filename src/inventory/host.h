// Hosts: adding one, listing the live ones, showing one with its secret
// references and latest operations, changing a field, and retiring one with
// its live secret references. A
// host's architecture is one of a fixed set of words; names of live hosts
// are unique (the store's index).
#pragma once
#include <array>
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "inventory/change.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// The architecture words a host may carry; stored as typed, so "arm64" and
// "aarch64" stay two values.
inline constexpr std::array<std::string_view, 3> kValidArch = {"amd64", "arm64", "aarch64"};

// The fields "host set" may change.
inline constexpr Field kHostFields[] = {
    {"name", true},    {"arch", true},       {"os", true},         {"rolle", false},
    {"vpn_ip", false}, {"public_ip", false}, {"kommentar", false},
};

// words: <name> <arch> <os> [rolle] [vpn_ip] [public_ip]
Status AddHost(store::Db& db, Words words, OutStream& out);
// Live hosts by name.
Status ListHosts(store::Db& db, OutStream& out);
// words: <name>. Every field of the live host, its live secret references
// and its 5 latest live operations, as aligned blocks.
Status ShowHost(store::Db& db, Words words, OutStream& out);
// words: <name> <feld> <wert>; one transaction.
Status ChangeHost(store::Db& db, Words words, OutStream& out);
// words: <name>. Marks the live host and its live secret references deleted,
// all with one change time, in one transaction; prints the host's line, then
// one line per reference by service, then name.
Status RemoveHost(store::Db& db, Words words, OutStream& out);

}  // namespace korvane::inventory
