// Secret references: where a secret lies, never its value. Adding one bound
// to a live host by name (or to none), listing the live ones, and retiring,
// rotating and changing one. A reference is named by its host word (empty
// for none), its service and its name; a reference left live on a retired
// host (by a merge) is named by that host's name when no live host of the
// name holds one.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "inventory/change.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// The fields "secret set" may change.
inline constexpr Field kSecretFields[] = {
    {"speicher", true}, {"zweck", false}, {"kommentar", false}};

// words: <host> <dienst> <name> <speicher> [zweck]; an empty host word means no host.
Status AddSecret(store::Db& db, Words words, OutStream& out);
// Live secret references by host name, service and name.
Status ListSecrets(store::Db& db, OutStream& out);
// words: <host> <dienst> <name>. Marks the live reference deleted.
Status RemoveSecret(store::Db& db, Words words, OutStream& out);
// words: <host> <dienst> <name> [zeit]. Sets rotiert_am to zeit (a store
// time "YYYY-MM-DD HH:MM:SS") or, when it is missing or empty, to now.
Status RotateSecret(store::Db& db, Words words, OutStream& out);
// words: <host> <dienst> <name> <feld> <wert>.
Status ChangeSecret(store::Db& db, Words words, OutStream& out);

}  // namespace korvane::inventory
