// What the commands that change or retire a row share: the fields a "set"
// command may change, and the change or retirement of one live row found by
// its name inside one write transaction. Each call runs on the
// caller's thread with the handle it is given.
#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/change.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// A field of a "set" command: the word on the command line, which is also
// the column's name.
struct Field {
  std::string_view name;
  bool required;  // the empty value is refused; other fields store it as NULL
};

// The names of fields, in their order: the words a "set" command takes.
template <size_t N>
constexpr std::array<std::string_view, N> FieldNames(const Field (&fields)[N]) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) names[i] = fields[i].name;
  return names;
}

// The field named word. Unknown: "feld %q ungueltig (<names joined by |>)".
Result<const Field*> FindField(std::span<const Field> fields, std::string_view word);

// The value to store: NULL for the empty value of an optional field. The
// empty value of a required field: "feld %q darf nicht leer sein".
Result<std::optional<std::string_view>> FieldValue(const Field& field, std::string_view value);

// In one write transaction: find() names a row, change(id) (returning
// Result<int64_t>, the rows changed) changes it. Returns the row's id.
template <class Find, class Change>
Result<std::string> InFoundRow(store::Db& db, Find& find, Change&& change) {
  std::string id;
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    Result<std::string> found = find();
    if (!found) return found.error();
    id = std::move(*found);
    auto changed = change(id);
    return changed ? Status() : changed.error();
  });
  if (!st.ok()) return Fail(st);
  return id;
}

// In one write transaction: find() (returning Result<std::string>) names the
// live row of table, which then gets values. Returns the row's id; a failure
// changes nothing.
template <class Find>
Result<std::string> ChangeOne(store::Db& db, std::string_view table, Find&& find,
                              std::span<const store::ColumnValue> values) {
  return InFoundRow(db, find, [&](const std::string& id) {
    return store::ChangeLiveRows(db, table, "id", id, values);
  });
}

// As ChangeOne, but the found row is retired (marked deleted).
template <class Find>
Result<std::string> RetireOne(store::Db& db, std::string_view table, Find&& find) {
  return InFoundRow(
      db, find, [&](const std::string& id) { return store::RetireLiveRows(db, table, "id", id); });
}

}  // namespace korvane::inventory
