// Updates of live rows with the next change time computed by the store
// itself, from each row's own previous time, in the same statement.
#include "store/change.h"

#include <vector>

namespace korvane::store {

namespace {

// The caller makes sure that from + count lies within text; the length is not checked here.
bool Digits(std::string_view text, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Reads two characters that must already be known to be digits. A year takes two calls: 20 * 100 +
// 24 for 2024.
int Number(std::string_view text, size_t from) {
  return (text[from] - '0') * 10 + (text[from + 1] - '0');
}

bool InRange(std::string_view text, size_t from, int low, int high) {
  int value = Number(text, from);
  return value >= low && value <= high;
}

// The days of a month of the Gregorian calendar, which SQLite's date
// functions use for every year.
int DaysInMonth(int year, int month) {
  if (month == 2) {
    // 2024 and 2000 are leap years, 2023 and 1900 are not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// Refuses a change of rows of which one cannot get a later change time: its
// time is the last the store can write, so the next time would fall back to
// the clock and the older copies would win against the change. (A text
// that is no time gives way to the clock, as before.)
Status CheckNextTimeExists(Db& db, std::string_view table, std::string_view key_column,
                           std::string_view key) {
  std::string sql = "SELECT id, geaendert_am FROM ";
  sql += table;
  sql += " WHERE ";
  sql += key_column;
  // Finds a live row whose time the clock has not passed and which SQLite can parse but not move
  // on by a second: 9999-12-31 23:59:59 plus one second gives NULL. NOT binds more weakly than >,
  // so it negates the whole comparison.
  sql +=
      "=? AND geloescht_am IS NULL AND NOT datetime('now') > geaendert_am"
      " AND datetime(geaendert_am) IS NOT NULL"
      " AND datetime(geaendert_am, '+1 second') IS NULL LIMIT 1";
  auto stmt = db.Prepare(sql, {key});
  if (!stmt) return stmt.error();
  auto row = stmt->Step();
  if (!row) return row.error();
  // Finding nothing also covers a key without live rows; the update then simply counts 0.
  if (!*row) return Status();
  std::string message(table);
  message += " ";
  message += stmt->ColumnText(0).substr(0, 12);
  message += ": geaendert_am \"";
  message += stmt->ColumnText(1);
  message += "\" laesst keine spaetere Aenderungszeit zu; nichts geaendert";
  return Status::Error(std::move(message));
}

// Runs "UPDATE <table> SET <assignments>, geaendert_am=<next>[, extra]
// WHERE <key_column>=? AND geloescht_am IS NULL" and counts the rows.
Result<int64_t> UpdateLive(Db& db, std::string_view table, std::string_view key_column,
                           std::string_view key, std::span<const ColumnValue> values, bool retire) {
  Status possible = CheckNextTimeExists(db, table, key_column, key);
  if (!possible.ok()) return Fail(possible);
  std::string sql = "UPDATE ";
  sql += table;
  sql += " SET ";
  for (const ColumnValue& value : values) {
    sql += value.column;
    // The comma is right even after the last value, as geaendert_am follows in every case; with no
    // values the SET list starts there.
    sql += "=?, ";
  }
  sql += "geaendert_am=";
  sql += kNextChangeTime;
  if (retire) {
    // An UPDATE computes its right-hand sides from the row as it was before, so the deletion mark
    // gets the same time as geaendert_am.
    sql += ", geloescht_am=";
    sql += kNextChangeTime;
  }
  sql += " WHERE ";
  sql += key_column;
  sql += "=? AND geloescht_am IS NULL";
  // In the order of the placeholders above: the SET values first, then the key of the WHERE
  // clause.
  std::vector<Param> params;
  for (const ColumnValue& value : values) params.emplace_back(value.value);
  params.emplace_back(key);
  auto stmt = db.Prepare(sql);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindAll(params);
  if (st.ok()) st = stmt->Run();
  if (!st.ok()) return Fail(st);
  // Must be read before another write on this connection replaces the count.
  return db.Changes();
}

}  // namespace

bool IsStoreTime(std::string_view text, bool with_fraction) {
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (text.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    // A 0 in the shape stands for any digit, every other character for itself. This has to pass
    // before Number may read the fields.
    if (kShape[i] == '0' ? !Digits(text, i, 1) : text[i] != kShape[i]) return false;
  }
  if (!InRange(text, 5, 1, 12)) return false;
  const int year = Number(text, 0) * 100 + Number(text, 2);
  // The day's upper limit depends on year and month: 2023-02-29 fails here, as DaysInMonth(2023,
  // 2) is 28.
  if (!InRange(text, 8, 1, DaysInMonth(year, Number(text, 5))) || !InRange(text, 11, 0, 23) ||
      !InRange(text, 14, 0, 59) || !InRange(text, 17, 0, 59)) {
    return false;
  }
  std::string_view rest = text.substr(kShape.size());
  if (rest.empty()) return true;
  // With fractions allowed, ".5" passes but a lone point does not.
  return with_fraction && rest.size() >= 2 && rest[0] == '.' && Digits(rest, 1, rest.size() - 1);
}

bool IsStoreDate(std::string_view text) {
  // Adding midnight lets IsStoreTime do the calendar check, so 2024-02-30 is refused.
  return text.size() == 10 && IsStoreTime(std::string(text) + " 00:00:00", false);
}

Result<std::string> StoreNow(Db& db) {
  auto stmt = db.Prepare("SELECT datetime('now')");
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  // Copied into a string of its own, since the column's text does not outlive the statement.
  return std::string(stmt->ColumnText(0));
}

Result<std::string> StoreNow(Db& db, std::string_view modifier) {
  auto stmt = db.Prepare("SELECT datetime('now', ?1)", {modifier});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return std::string(stmt->ColumnText(0));
}

Result<int64_t> ChangeLiveRows(Db& db, std::string_view table, std::string_view key_column,
                               std::string_view key, std::span<const ColumnValue> values) {
  return UpdateLive(db, table, key_column, key, values, false);
}

Result<int64_t> RetireLiveRows(Db& db, std::string_view table, std::string_view key_column,
                               std::string_view key) {
  return UpdateLive(db, table, key_column, key, {}, true);
}

Result<std::string> NextChangeTime(Db& db, std::span<const LiveRows> sets) {
  // Every set is checked before a time is computed: a single row that cannot get a later time
  // stops the change of all of them.
  for (const LiveRows& rows : sets) {
    Status possible = CheckNextTimeExists(db, rows.table, rows.key_column, rows.key);
    if (!possible.ok()) return Fail(possible);
  }
  // max over no rows is NULL, so without a live row the clock decides. Otherwise the latest of the
  // rows' next times serves them all: 12:00:05 and 12:00:09 give 12:00:09. At least one set is
  // needed, as the parentheses must hold a SELECT.
  std::string sql = "SELECT COALESCE(max(t), datetime('now')) FROM (";
  std::vector<Param> params;
  for (const LiveRows& rows : sets) {
    // Each pass adds one parameter, so an empty list marks the first SELECT.
    if (!params.empty()) sql += " UNION ALL ";
    sql += "SELECT ";
    sql += kNextChangeTime;
    sql += " AS t FROM ";
    sql += rows.table;
    sql += " WHERE ";
    sql += rows.key_column;
    sql += "=? AND geloescht_am IS NULL";
    params.emplace_back(rows.key);
  }
  sql += ")";
  auto stmt = db.Prepare(sql);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindAll(params);
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return std::string(stmt->ColumnText(0));
}

Result<int64_t> RetireLiveRowsAt(Db& db, const LiveRows& rows, std::string_view time) {
  std::string sql = "UPDATE ";
  sql += rows.table;
  // Using ?1 twice keeps mark and change time equal. The time is taken as given, so the caller
  // must pass one later than that of each row, as NextChangeTime computes it.
  sql += " SET geaendert_am=?1, geloescht_am=?1 WHERE ";
  sql += rows.key_column;
  sql += "=?2 AND geloescht_am IS NULL";
  Status st = Run(db, sql, {time, rows.key});
  if (!st.ok()) return Fail(st);
  return db.Changes();
}

Status RetireTogether(Db& db, std::span<const LiveRows> sets) {
  // Computed before the first update, because rows already marked are no longer live and would
  // drop out of the maximum. No transaction is opened here: if a later set fails, undoing the
  // earlier ones is up to the caller's.
  auto time = NextChangeTime(db, sets);
  if (!time) return time.error();
  for (const LiveRows& rows : sets) {
    auto marked = RetireLiveRowsAt(db, rows, *time);
    if (!marked) return marked.error();
  }
  return Status();
}

}  // namespace korvane::store
