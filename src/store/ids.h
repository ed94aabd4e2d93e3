// Record ids and the lookup of live rows by name: a new random id, its short
// form in confirmation lines, the id of the live row a name stands for, and
// the SQL NULL of an absent optional word. Each call runs on the caller's
// thread with the handle it is given.
//
// Names need not be unique among live rows (master data, secret references
// without a host), and copies of a store hold their rows in different
// physical orders. So every lookup takes, among the live rows of the name,
// the one created first (erstellt_am), then the smallest id: every copy
// resolves a name to the same row.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// 32 lower-case hex digits from 16 bytes of the system's secure random
// source. When no random bytes can be had, the process ends at once with a
// report on standard error and status 2; no id is ever made otherwise.
std::string NewId();

// The first 12 characters of an id, as confirmation lines show it.
inline std::string_view ShortId(std::string_view id) { return id.substr(0, 12); }

// The tables whose rows are looked up by name; their names are fixed words.
enum class LookupTable { kHost, kHersteller, kLieferant, kVerkaeufer };
std::string_view TableName(LookupTable table);

// The first column of the first row that sql yields with params bound to
// its parameters 1, 2, ... (an id, as the lookups below read it); nullopt
// when there is no row.
Result<std::optional<std::string>> FirstId(Db& db, std::string_view sql, Params params);

// The id of the live row of table named exactly name (the empty name too);
// nullopt when there is none.
Result<std::optional<std::string>> LookupLiveId(Db& db, LookupTable table, std::string_view name);

// As LookupLiveId; no live row: "<table> %q nicht gefunden".
Result<std::string> FindLiveIdByName(Db& db, LookupTable table, std::string_view name);

// As FindLiveIdByName for an optional word: the empty name is no reference
// and no error.
Result<std::optional<std::string>> FindLiveId(Db& db, LookupTable table, std::string_view name);

// The id of the live secret reference of a host (named by host_word, the
// empty word for none), a service and a name. When the live host of that
// name holds no such reference (or there is no live host of the name), a
// live one whose host is a retired host of that name. Neither live host nor
// such reference: the host lookup's error; no such reference:
// "secret_ref %q nicht gefunden" with "<dienst>/<name>", followed by
// " auf host %q" when there is a host word.
Result<std::string> FindLiveSecretId(Db& db, std::string_view host_word, std::string_view dienst,
                                     std::string_view name);

// The id of the one live row whose id begins with prefix, found by
// count_sql: the count and the smallest id of the live rows whose id begins
// with ?1 (as kArtikelByIdPrefix, store/artikel_queries.h). None, or the
// empty prefix: "<what> %q nicht gefunden"; several: "<what> %q mehrdeutig:
// <n> Treffer".
Result<std::string> FindOneByIdPrefix(Db& db, std::string_view count_sql, std::string_view what,
                                      std::string_view prefix);

// SQL NULL for the empty text, else the text itself.
inline std::optional<std::string_view> NullIf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace korvane::store
