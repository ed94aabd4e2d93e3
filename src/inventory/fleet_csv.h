// A fleet from a spreadsheet's CSV (base/csv.h): the first record names the
// columns, each further record is one host. The columns name, arch, os,
// rolle, vpn_ip, public_ip and kommentar are the host's fields (letter case
// and blanks around the names ignored), gruppen its groups separated by
// blanks or commas; id, erstellt_am and geaendert_am (the bookkeeping that
// `hosts --csv` writes) are ignored; every other column is a host variable
// of that name. An empty cell gives no value. Pure function; thread-safe.
#pragma once
#include <string_view>

#include "base/status.h"
#include "inventory/fleet.h"

namespace korvane::inventory {

// Errors: what the CSV reader refuses (naming source and line). A header
// without a name column, a column named twice, a record with more or fewer
// cells than the header: each a problem of the fleet. Names of variables
// and groups are checked where every source's are (fleet_import.h).
Result<Fleet> FleetFromCsv(std::string_view text, std::string_view source);

}  // namespace korvane::inventory
