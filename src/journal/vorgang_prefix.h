// Finding a live operation by the beginning of its id, as every command
// that names an operation takes it: "%" and "_" in the prefix are LIKE
// wildcards and ASCII letters match in either case. Runs on the caller's
// thread with its handle.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

struct PrefixMatch {
  int64_t count = 0;     // live operations whose id begins with the prefix
  std::string first_id;  // the smallest of their ids; empty when there is none
};

// The live operations the prefix matches. Store errors only; no match is a
// count of 0.
Result<PrefixMatch> MatchVorgangPrefix(store::Db& db, std::string_view prefix);

// The id of the live operation the prefix matches, the smallest when
// several do. None: "kein Vorgang mit id-Praefix %q".
Result<std::string> FirstVorgang(store::Db& db, std::string_view prefix);

// The id of the one live operation the prefix matches. None: as
// FirstVorgang; several: "Vorgang %q mehrdeutig: <n> Treffer".
Result<std::string> OnlyVorgang(store::Db& db, std::string_view prefix);

}  // namespace korvane::journal
