// Record ids and the lookup of live rows by name: a new random id, its short
// form in confirmation lines, the id of the live row a name stands for, and
// the SQL NULL of an absent optional word. Each call runs on the caller's
// thread with the handle it is given.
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
enum class LookupTable { kHost, kVerkaeufer };
std::string_view TableName(LookupTable table);

// The id of the first live row of table whose name equals name exactly.
// Empty name: no reference and no error. No live row: "<table> %q nicht gefunden".
Result<std::optional<std::string>> FindLiveId(Db& db, LookupTable table, std::string_view name);

// SQL NULL for the empty text, else the text itself.
inline std::optional<std::string_view> NullIf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace korvane::store
