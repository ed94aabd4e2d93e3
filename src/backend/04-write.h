// The commands that add rows, and what they rest on: record ids, the lookup
// of live rows by name, optional words, the allowed-value sets and the
// validation of operations. Each command runs on one thread with the handle.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// The words after a command word, in order.
using Words = std::span<const std::string>;

// ---- Record ids and lookups ----

// 32 lower-case hex digits from 16 bytes of the system's secure random
// source. When no random bytes can be had, the process ends at once with a
// report on standard error and status 2; no id is ever made otherwise.
std::string neueID();

// The first 12 characters of an id, as confirmation lines show it.
inline std::string_view ShortID(std::string_view id) { return id.substr(0, 12); }

// The tables whose rows are looked up by name; their names are fixed words.
enum class LookupTable { kHost, kVerkaeufer };
std::string_view TableName(LookupTable table);

// The id of the first live row of table whose name equals name exactly.
// Empty name: no reference and no error. No live row: "<table> %q nicht gefunden".
Result<std::optional<std::string>> resolveID(Db& db, LookupTable table, std::string_view name);

// SQL NULL for the empty text, else the text itself.
inline std::optional<std::string_view> nullIf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The word at position (0-based) when there are that many words, else empty.
inline std::string_view WordAt(Words words, size_t position) {
  return position < words.size() ? std::string_view(words[position]) : std::string_view();
}

// ---- Commands ----

// The three master-data kinds; each is also the name of its table.
enum class StammdatenArt { kHersteller, kLieferant, kVerkaeufer };
std::string_view TableName(StammdatenArt kind);

// host list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]
Status CmdHost(Db& db, Words words, OutStream& out);
// secret list | add <host> <dienst> <name> <speicher> [zweck]
Status CmdSecret(Db& db, Words words, OutStream& out);
// hersteller|lieferant|verkaeufer list | add <name> [kommentar]
Status CmdStammdaten(Db& db, StammdatenArt kind, Words words, OutStream& out);

// vorgang add | list | show <id>
Status CmdVorgang(Db& db, Words words, InStream& in, OutStream& out);
// Books one operation read as JSON from in, with all its line items.
Status AddVorgang(Db& db, InStream& in, OutStream& out);

}  // namespace korvane
