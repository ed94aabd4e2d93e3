// The live hosts as an OpenSSH client configuration for "Include": one
// "Host <name>" block per live host with an address ("HostName": the VPN
// address, else the public address), in name order. A name that OpenSSH
// would not read as one plain pattern (white space, *, ?, !, commas, "#",
// quotes, backslashes, control characters), or an address it would not read
// as one plain word (the same, and %), leaves its host out with a note on
// err naming it. Runs on the caller's thread.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// err: where the notes on left-out hosts go.
Status SshConfig(store::Db& db, OutStream& out, OutStream& err);

// Whether OpenSSH reads name as a host pattern that matches only itself.
bool IsPlainSshPattern(std::string_view name);

}  // namespace korvane::inventory
