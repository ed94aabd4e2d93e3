// The journal's read-only views: the newest live operations as aligned
// columns or JSON, and one operation found by id prefix with its live line
// items.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// The newest live operations that pass the listing words' filters
// (base/listing_words.h), at most limit of them unless "--alle" is given;
// the filters "seit=YYYY-MM-DD" and "bis=YYYY-MM-DD" bound the day of
// erstellt_am, both days included.
Status ListVorgaenge(store::Db& db, OutStream& out, Words words, int limit);
// words: <id prefix>, and --json anywhere. The live operation with the
// smallest id that begins with the prefix (letter case of ASCII letters
// ignored), and its live line items.
Status ShowVorgang(store::Db& db, OutStream& out, Words words);

}  // namespace korvane::journal
