// Finding a live operation by the beginning of its id. ASCII letters match
// in either case. "vorgang show" reads the prefix as a LIKE pattern ("%"
// and "_" are wildcards, the empty prefix matches every operation); the
// commands that change an operation take it literally and refuse the empty
// prefix, so that a stray wildcard can never reach another operation. Runs
// on the caller's thread with its handle.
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

// The live operations the prefix matches, "%" and "_" as wildcards (literal:
// as themselves). Store errors only; no match is a count of 0.
Result<PrefixMatch> MatchVorgangPrefix(store::Db& db, std::string_view prefix, bool literal);

// The id of the live operation the prefix (with wildcards) matches, the
// smallest when several do. None: "kein Vorgang mit id-Praefix %q".
Result<std::string> FirstVorgang(store::Db& db, std::string_view prefix);

// The id of the one live operation whose id begins with the literal prefix.
// Empty prefix: "id-Praefix darf nicht leer sein"; none: as FirstVorgang;
// several: "Vorgang %q mehrdeutig: <n> Treffer".
Result<std::string> OnlyVorgang(store::Db& db, std::string_view prefix);

}  // namespace korvane::journal
