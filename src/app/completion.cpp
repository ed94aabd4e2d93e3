// The completion's lookups: one read-only query per kind of value.
#include "app/completion.h"

#include <string>
#include <string_view>

#include "store/open.h"
#include "store/sqlite_db.h"

namespace korvane::app {
namespace {

// One query per <was>; its parameters are the words after <was>.
struct Lookup {
  std::string_view was;
  size_t parameters;
  std::string_view sql;
};

constexpr Lookup kLookups[] = {
    {"host", 0, "SELECT DISTINCT name FROM host WHERE geloescht_am IS NULL ORDER BY 1"},
    {"hersteller", 0, "SELECT DISTINCT name FROM hersteller WHERE geloescht_am IS NULL ORDER BY 1"},
    {"lieferant", 0, "SELECT DISTINCT name FROM lieferant WHERE geloescht_am IS NULL ORDER BY 1"},
    {"verkaeufer", 0, "SELECT DISTINCT name FROM verkaeufer WHERE geloescht_am IS NULL ORDER BY 1"},
    {"vorgang", 0, "SELECT DISTINCT substr(id, 1, 12) FROM vorgang WHERE geloescht_am IS NULL ORDER BY 1"},
    // A reference belongs to the live host of that name, or to none when the
    // host word is empty, as in `secret add`.
    {"dienst", 1,
     "SELECT DISTINCT s.dienst FROM secret_ref s LEFT JOIN host h ON h.id = s.host_id"
     " WHERE s.geloescht_am IS NULL AND CASE WHEN ?1 = '' THEN s.host_id IS NULL"
     " ELSE h.name = ?1 AND h.geloescht_am IS NULL END ORDER BY 1"},
    {"secret", 2,
     "SELECT DISTINCT s.name FROM secret_ref s LEFT JOIN host h ON h.id = s.host_id"
     " WHERE s.geloescht_am IS NULL AND s.dienst = ?2 AND CASE WHEN ?1 = '' THEN s.host_id IS NULL"
     " ELSE h.name = ?1 AND h.geloescht_am IS NULL END ORDER BY 1"},
};

const Lookup* FindLookup(std::string_view was) {
  for (const Lookup& lookup : kLookups) {
    if (lookup.was == was) return &lookup;
  }
  return nullptr;
}

// All values first, then one write: a failure half way prints nothing.
Result<std::string> Values(store::Db& db, const Lookup& lookup, Words parameters) {
  auto stmt = db.Prepare(lookup.sql);
  if (!stmt) return Fail(stmt.error());
  for (size_t i = 0; i < lookup.parameters; ++i) {
    Status st = stmt->BindText(static_cast<int>(i) + 1, WordAt(parameters, i));
    if (!st.ok()) return Fail(st);
  }
  std::string lines;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return lines;
    std::string_view value = stmt->ColumnText(0);
    if (value.find('\n') != std::string_view::npos) continue;
    lines += value;
    lines += '\n';
  }
}

}  // namespace

int PrintCompletionValues(const Config& config, Words words, OutStream& out) {
  const Lookup* lookup = words.empty() ? nullptr : FindLookup(words[0]);
  if (lookup == nullptr) return 1;
  auto db = store::OpenExisting(config.db_pfad);
  if (!db) return 1;
  // A writer holds the lock only briefly; completion should not wait long.
  if (!db->Exec("PRAGMA busy_timeout = 1000").ok()) return 1;
  auto lines = Values(*db, *lookup, words.subspan(1));
  if (!lines) return 1;
  return out.Write(*lines).ok() ? 0 : 1;
}

}  // namespace korvane::app
