// The journal's read-only views: the newest live operations as aligned
// columns or JSON, and one operation found by id prefix with its live line
// items.
#pragma once
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::journal {

// The newest live operations that pass the filters of the listing words in
// c.args (cli/listing_words.h), at most limit of them unless "--alle" is
// given; the filters "seit=YYYY-MM-DD" and "bis=YYYY-MM-DD" bound the day
// of erstellt_am, both days included. With kLongWord the text form shows
// the admin in a last column.
inline constexpr std::string_view kLongWord = "--lang";
Status ListVorgaenge(cli::Context& c, int limit);
// c.args: <id prefix>, and --json anywhere. The live operation with the
// smallest id that begins with the prefix (letter case of ASCII letters
// ignored), and its live line items.
Status ShowVorgang(cli::Context& c);

}  // namespace korvane::journal
