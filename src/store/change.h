// Changing live rows from a command: the store's time format, and updates
// that give each changed row a change time strictly later than its previous
// one, so that the change wins against every older copy on every peer.
// Table and column names reach the statements only from the callers' fixed
// words, never from user text. Each call runs on the caller's thread with the
// handle it is given, inside the caller's transaction.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Whether text is a time as the store writes it, "YYYY-MM-DD HH:MM:SS" in
// UTC (with_fraction: optionally followed by "." and digits), naming a real
// moment: month 01-12, a day the month has (29 February in leap years
// only), hour 00-23, minute and second 00-59. So the byte order of two such
// texts is their time order, and SQLite's date functions take each as it is.
bool IsStoreTime(std::string_view text, bool with_fraction);

// Whether text is a calendar day "YYYY-MM-DD" naming a real day, by the
// rules of IsStoreTime (so 2026-02-30 is none).
bool IsStoreDate(std::string_view text);

// The store's clock: datetime('now'), or datetime('now', modifier) (for
// instance "+1 day").
Result<std::string> StoreNow(Db& db);
Result<std::string> StoreNow(Db& db, std::string_view modifier);

// The next change time of a row in an UPDATE, from its previous value (SET
// expressions read the row as it was, so two columns set to it get one
// value): the current time when it is later, else one second past the
// previous time; a previous text that this does not pass (no store time, so
// datetime() gives NULL or another form) gets the current time.
inline constexpr std::string_view kNextChangeTime =
    "CASE WHEN datetime('now') > geaendert_am THEN datetime('now')"
    " WHEN datetime(geaendert_am, '+1 second') > geaendert_am"
    " THEN datetime(geaendert_am, '+1 second') ELSE datetime('now') END";

// One column of an update and its new value (nullopt: NULL).
struct ColumnValue {
  std::string_view column;
  std::optional<std::string_view> value;
};

// Sets the columns of every live row of table whose key_column equals key,
// and its geaendert_am to the current time, or to one second past the
// previous geaendert_am when the clock is not later (a previous time that
// is no store time is passed by the current time). Returns the number of
// rows changed. A row whose time has no later one the store can write
// (9999-12-31 23:59:59) refuses the change: "<table> <id12>: geaendert_am
// "<time>" laesst keine spaetere Aenderungszeit zu; nichts geaendert".
Result<int64_t> ChangeLiveRows(Db& db, std::string_view table, std::string_view key_column,
                               std::string_view key, std::span<const ColumnValue> values);

// Marks every live row of table whose key_column equals key deleted:
// geloescht_am and geaendert_am both get the next change time as above.
// Returns the number of rows marked.
Result<int64_t> RetireLiveRows(Db& db, std::string_view table, std::string_view key_column,
                               std::string_view key);

// The live rows of table whose key_column equals key.
struct LiveRows {
  std::string_view table;
  std::string_view key_column;
  std::string_view key;
};

// One change time for rows that change together: the latest of the next
// change times each live row of every set would get (see ChangeLiveRows),
// so it is later than every one's previous time; the current time when
// there is no such row. REQUIRES: sets is not empty.
Result<std::string> NextChangeTime(Db& db, std::span<const LiveRows> sets);

// Marks the live rows deleted with geloescht_am and geaendert_am both set to
// time (from NextChangeTime over them). Returns the number of rows marked.
Result<int64_t> RetireLiveRowsAt(Db& db, const LiveRows& rows, std::string_view time);

// Marks the live rows of every set deleted at one change time (from
// NextChangeTime over them all), so that no copy can hold some retired and
// the others live. REQUIRES: sets is not empty.
Status RetireTogether(Db& db, std::span<const LiveRows> sets);

// Runs change (a callable returning Status) inside one write transaction,
// taken at once since a change reads before it writes, and commits. Any
// failure rolls everything back.
template <class Change>
Status InWriteTransaction(Db& db, Change&& change) {
  auto tx = Transaction::BeginImmediate(db);
  if (!tx) return tx.error();
  Status st = change();
  if (st.ok()) st = tx->Commit();
  return st;
}

}  // namespace korvane::store
