// The tables of host variables, memberships and group variables: their
// creation, the derived ids, and the writes of one row.
#include "store/host_variables.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include "store/change.h"

namespace korvane::store {

namespace {

// Created in one script; the change-time triggers as for the schema's
// tables (schema/0002-geaendert-trigger.sql).
constexpr std::string_view kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS host_variable (
    id           TEXT PRIMARY KEY,
    host_id      TEXT NOT NULL REFERENCES host(id),
    schluessel   TEXT NOT NULL,
    wert         TEXT NOT NULL,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);
CREATE INDEX IF NOT EXISTS host_variable_host ON host_variable (host_id);

CREATE TABLE IF NOT EXISTS host_gruppe (
    id           TEXT PRIMARY KEY,
    host_id      TEXT NOT NULL REFERENCES host(id),
    gruppe       TEXT NOT NULL,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);
CREATE INDEX IF NOT EXISTS host_gruppe_host ON host_gruppe (host_id);
CREATE INDEX IF NOT EXISTS host_gruppe_gruppe ON host_gruppe (gruppe);

CREATE TABLE IF NOT EXISTS gruppe_variable (
    id           TEXT PRIMARY KEY,
    gruppe       TEXT NOT NULL,
    schluessel   TEXT NOT NULL,
    wert         TEXT NOT NULL,
    erstellt_am  TEXT NOT NULL DEFAULT (datetime('now')),
    geaendert_am TEXT NOT NULL DEFAULT (datetime('now')),
    geloescht_am TEXT
);

CREATE TRIGGER IF NOT EXISTS host_variable_geaendert
AFTER UPDATE ON host_variable FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE host_variable SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS host_gruppe_geaendert
AFTER UPDATE ON host_gruppe FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE host_gruppe SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;

CREATE TRIGGER IF NOT EXISTS gruppe_variable_geaendert
AFTER UPDATE ON gruppe_variable FOR EACH ROW
WHEN NEW.geaendert_am = OLD.geaendert_am
BEGIN
    UPDATE gruppe_variable SET geaendert_am = datetime('now') WHERE id = NEW.id;
END;
)sql";

// The next change time of a row from its previous one, as store/change.cpp
// computes it.
constexpr std::string_view kNextTime =
    "CASE WHEN datetime('now') > geaendert_am THEN datetime('now')"
    " WHEN datetime(geaendert_am, '+1 second') > geaendert_am"
    " THEN datetime(geaendert_am, '+1 second') ELSE datetime('now') END";

std::string DerivedId(std::string_view table, std::string_view first, std::string_view second) {
  static const boost::uuids::uuid kNamespace =
      boost::uuids::string_generator()(std::string(kDerivedIdNamespace));
  std::string name(table);
  name += '\0';
  name += first;
  name += '\0';
  name += second;
  const boost::uuids::uuid id =
      boost::uuids::name_generator_sha1(kNamespace)(name.data(), name.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (uint8_t byte : id) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

// What the store holds under a row's id: nothing, a retired or a live
// row, with its value where the table has one.
struct Stored {
  bool exists = false;
  bool live = false;
  std::string value;
};

Result<Stored> ReadRow(Db& db, std::string_view table, std::string_view value_column,
                       std::string_view id) {
  std::string sql = "SELECT geloescht_am IS NULL, ";
  sql += value_column.empty() ? std::string_view("NULL") : value_column;
  sql += " FROM ";
  sql += table;
  sql += " WHERE id = ?";
  auto stmt = db.Prepare(sql, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  Stored stored;
  if (!*row) return stored;
  stored.exists = true;
  stored.live = stmt->ColumnInt64(0) != 0;
  stored.value = std::string(stmt->ColumnText(1));
  return stored;
}

// One row of a table: its id, the columns that name what it belongs to
// (owner) and its value column (empty for memberships, which have none).
struct RowKey {
  std::string_view table;
  std::string_view id;
  std::string_view owner_column;
  std::string_view owner;
  std::string_view key_column;
  std::string_view key;
  std::string_view value_column;
};

Result<Setting> Write(Db& db, const RowKey& row, bool live, std::string_view value) {
  Status created = CreateHostVariableTables(db);
  if (!created.ok()) return Fail(created);
  auto stored = ReadRow(db, row.table, row.value_column, row.id);
  if (!stored) return Fail(stored.error());
  if (!live) {
    if (!stored->live) return Setting::kUnchanged;
    auto retired = RetireLiveRows(db, row.table, "id", row.id);
    if (!retired) return Fail(retired.error());
    return Setting::kRetired;
  }
  const bool has_value = !row.value_column.empty();
  if (stored->live && (!has_value || stored->value == value)) return Setting::kUnchanged;
  if (!stored->exists) {
    std::string sql = "INSERT INTO ";
    sql += row.table;
    sql += " (id, ";
    sql += row.owner_column;
    sql += ", ";
    sql += row.key_column;
    if (has_value) {
      sql += ", ";
      sql += row.value_column;
    }
    sql += has_value ? ") VALUES (?1, ?2, ?3, ?4)" : ") VALUES (?1, ?2, ?3)";
    Status st = has_value ? Run(db, sql, {row.id, row.owner, row.key, value})
                          : Run(db, sql, {row.id, row.owner, row.key});
    if (!st.ok()) return Fail(st);
    return Setting::kAdded;
  }
  // A retired row comes back live; a live one gets its new value.
  std::string sql = "UPDATE ";
  sql += row.table;
  sql += " SET geloescht_am = NULL, geaendert_am = ";
  sql += kNextTime;
  if (has_value) {
    sql += ", ";
    sql += row.value_column;
    sql += " = ?2";
  }
  sql += " WHERE id = ?1";
  Status st = has_value ? Run(db, sql, {row.id, value}) : Run(db, sql, {row.id});
  if (!st.ok()) return Fail(st);
  return stored->live ? Setting::kChanged : Setting::kAdded;
}

}  // namespace

std::string HostVariableId(std::string_view host_id, std::string_view key) {
  return DerivedId(kHostVariableTable, host_id, key);
}

std::string HostGroupId(std::string_view host_id, std::string_view group) {
  return DerivedId(kHostGroupTable, host_id, group);
}

std::string GroupVariableId(std::string_view group, std::string_view key) {
  return DerivedId(kGroupVariableTable, group, key);
}

Result<bool> HostVariableTablesExist(Db& db) {
  auto stmt =
      db.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN (?1, ?2, ?3)",
                 {kHostVariableTable, kHostGroupTable, kGroupVariableTable});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return stmt->ColumnInt64(0) == static_cast<int64_t>(kHostVariableTables.size());
}

Status CreateHostVariableTables(Db& db) {
  auto exist = HostVariableTablesExist(db);
  if (!exist) return exist.error();
  if (*exist) return Status();
  return db.Exec(kCreateTables);
}

Result<Setting> SetHostVariable(Db& db, std::string_view host_id, std::string_view key,
                                std::string_view value) {
  const std::string id = HostVariableId(host_id, key);
  return Write(db, {kHostVariableTable, id, "host_id", host_id, "schluessel", key, "wert"},
               !value.empty(), value);
}

Result<Setting> SetHostGroup(Db& db, std::string_view host_id, std::string_view group,
                             bool member) {
  const std::string id = HostGroupId(host_id, group);
  return Write(db, {kHostGroupTable, id, "host_id", host_id, "gruppe", group, ""}, member, "");
}

Result<Setting> SetGroupVariable(Db& db, std::string_view group, std::string_view key,
                                 std::string_view value) {
  const std::string id = GroupVariableId(group, key);
  return Write(db, {kGroupVariableTable, id, "gruppe", group, "schluessel", key, "wert"},
               !value.empty(), value);
}

}  // namespace korvane::store
