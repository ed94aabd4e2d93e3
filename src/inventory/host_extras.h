// What a host carries beside its own columns: its live variables and
// groups, read once for a listing or an inventory of many hosts, and the
// listing words that filter by them ("var.<schluessel>=MUSTER",
// "gruppe=MUSTER"). A store that never held them has none. Runs on the
// caller's thread with its handle.
#pragma once
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json_out.h"
#include "base/status.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// The filter field of a host's groups, and the prefix of its variables'.
inline constexpr std::string_view kGroupFilter = "gruppe";
inline constexpr std::string_view kVariableFilterPrefix = "var.";

struct HostExtra {
  std::map<std::string, std::string> variables;  // by key
  std::vector<std::string> groups;               // sorted
};

// The live variables and groups of live hosts, by host id.
struct HostExtras {
  std::unordered_map<std::string, HostExtra> by_host;
  // The host's, or an empty one.
  const HostExtra& Of(std::string_view host_id) const;
};

// Reads every live host's variables and groups (none when the store lacks
// their tables).
Result<HostExtras> ReadHostExtras(store::Db& db);

// Reads one host's.
Result<HostExtra> ReadHostExtra(store::Db& db, std::string_view host_id);

// Whether a filter names a variable or the groups rather than a column.
bool IsExtraFilter(const cli::FieldFilter& filter);

// Whether a host passes a filter of IsExtraFilter: a variable's value
// matches the pattern (an empty pattern: the host lacks the variable), or
// one of its groups does (empty: it has none).
bool PassesExtraFilter(const HostExtra& extra, const cli::FieldFilter& filter);

// The JSON members "gruppen" (a list of names) and "variablen" (an object of
// key and value) of a host that has groups or variables, each only where
// it has any, in byte order. REQUIRES: extra outlives the members.
std::vector<cli::ExtraMember> ExtraMembers(const HostExtra& extra);

// The CSV columns of the hosts' groups and variables, as "host einlesen
// --csv" reads them back: "gruppen" when a host has groups, then every
// variable key any host has, sorted; none for a store without them.
std::vector<std::string> ExtraCsvColumns(const HostExtras& extras);

// A host's values of those columns: its groups joined by blanks, then each
// variable's value, empty where it has none.
std::vector<std::string> ExtraCsvValues(const HostExtra& extra,
                                        std::span<const std::string> columns);

}  // namespace korvane::inventory
