// Hosts: adding one and listing the live ones. A host's architecture is one
// of a fixed set of words; names of live hosts are unique (the store's index).
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// words: <name> <arch> <os> [rolle] [vpn_ip] [public_ip]
Status AddHost(store::Db& db, Words words, OutStream& out);
// Live hosts by name.
Status ListHosts(store::Db& db, OutStream& out);

}  // namespace korvane::inventory
