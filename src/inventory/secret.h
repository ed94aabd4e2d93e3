// Secret references: where a secret lies, never its value. Adding one bound
// to a live host by name (or to none), and listing the live ones.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// words: <host> <dienst> <name> <speicher> [zweck]; an empty host word means no host.
Status AddSecret(store::Db& db, Words words, OutStream& out);
// Live secret references by host name, service and name.
Status ListSecrets(store::Db& db, OutStream& out);

}  // namespace korvane::inventory
