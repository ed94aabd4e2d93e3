// What runs where: for each live host and service the article that the
// latest successful install or update put there (store/software_queries.h),
// as aligned columns or JSON, narrowed to one host, by listing filters
// (FELD=MUSTER on the record's fields) and to versions below a given one in
// Debian's order (base/version_order.h). Runs on the caller's thread.
#pragma once
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::auswertung {

inline constexpr std::string_view kUnterWord = "--unter";

// c.args: [<host>] [FELD=MUSTER]... [--unter <version>] [--json], in any
// order. A host that is not live: "host %q nicht gefunden". "--unter"
// without a version, or a second host: the row's usage message.
Status ListSoftware(cli::Context& c);

}  // namespace korvane::auswertung
