// The tables of host variables, memberships and group variables: their
// creation, the derived ids, and the writes of one row.
#include "store/host_variables.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <initializer_list>
#include <string>
#include <utility>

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

// Builds a name-based SHA-1 UUID from the table and the two key parts, so the same inputs give the
// same id on every peer and a row can be found by computing its id. The table is part of the name:
// one host with a variable and a group of the same text gets two different ids.
std::string DerivedId(std::string_view table, std::string_view first, std::string_view second) {
  static const boost::uuids::uuid kNamespace =
      boost::uuids::string_generator()(std::string(kDerivedIdNamespace));
  std::string name(table);
  // The NUL bytes mark where each part ends; without them "ab" + "c" and "a" + "bc" would hash
  // alike. Changing this layout changes the ids, and existing rows would no longer be found.
  name += '\0';
  name += first;
  name += '\0';
  name += second;
  const boost::uuids::uuid id =
      boost::uuids::name_generator_sha1(kNamespace)(name.data(), name.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  // Writes the 16 bytes as 32 lowercase digits without hyphens, high half first: byte 0x3f becomes
  // "3f".
  for (uint8_t byte : id) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

// One table's columns: the two that name what a row belongs to, and its
// value column (empty for memberships, which have none).
struct TableColumns {
  std::string_view table;
  std::string_view owner_column;
  std::string_view key_column;
  std::string_view value_column;
};

// The order is fixed: Write takes an index into this array, and the writer's methods pass 0, 1 and
// 2 along with the entry of tables_ at the same index.
constexpr TableColumns kTableColumns[] = {
    {kHostVariableTable, "host_id", "schluessel", "wert"},
    {kHostGroupTable, "host_id", "gruppe", ""},
    {kGroupVariableTable, "gruppe", "schluessel", "wert"},
};

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// Compiles the four statements for one table. stmts is assigned only after all four succeeded, so
// after a failure prepared stays as it was and the next Write tries again.
Status Prepare(Db& db, const TableColumns& t, HostVariableWriter::Statements& stmts) {
  const bool has_value = !t.value_column.empty();
  // Memberships select NULL in place of a value, which keeps the column numbers ReadRow uses the
  // same for every table.
  const std::string_view value = has_value ? t.value_column : std::string_view("NULL");
  // Whether the row's change time has no later one the store can write
  // (see store/change.cpp).
  auto read = db.Prepare(Joined(
      {"SELECT geloescht_am IS NULL, ", value,
       ", geaendert_am, NOT datetime('now') > geaendert_am AND datetime(geaendert_am) IS NOT NULL"
       " AND datetime(geaendert_am, '+1 second') IS NULL FROM ",
       t.table, " WHERE id = ?1"}));
  if (!read) return read.error();
  // The empty pieces drop out for memberships, leaving "(id, host_id, gruppe) VALUES (?1, ?2,
  // ?3)". Both times come from the table's defaults.
  auto insert = db.Prepare(Joined(
      {"INSERT INTO ", t.table, " (id, ", t.owner_column, ", ", t.key_column, has_value ? ", " : "",
       t.value_column, has_value ? ") VALUES (?1, ?2, ?3, ?4)" : ") VALUES (?1, ?2, ?3)"}));
  if (!insert) return insert.error();
  // A retired row comes back live; a live one gets its new value.
  auto update = db.Prepare(
      Joined({"UPDATE ", t.table, " SET geloescht_am = NULL, geaendert_am = ", kNextTime,
              has_value ? ", " : "", t.value_column, has_value ? " = ?2" : "", " WHERE id = ?1"}));
  if (!update) return update.error();
  // Both SET expressions read the row as it was, so the two columns get the same time. As that
  // time differs from the old geaendert_am, the table's change-time trigger does not fire.
  auto retire = db.Prepare(Joined({"UPDATE ", t.table, " SET geaendert_am = ", kNextTime,
                                   ", geloescht_am = ", kNextTime, " WHERE id = ?1"}));
  if (!retire) return retire.error();
  stmts = {true, std::move(*read), std::move(*insert), std::move(*update), std::move(*retire)};
  return Status();
}

// What the store holds under a row's id: nothing, a retired or a live row,
// with its value where the table has one.
struct Stored {
  bool exists = false;
  bool live = false;
  std::string value;
  std::string changed;
  bool last_time = false;  // its change time has no later one
};

// The id is the primary key, so one Step is enough. The texts are copied into Stored before Reset,
// which ends the life of SQLite's column memory; without a row the defaults remain, neither
// existing nor live.
Result<Stored> ReadRow(Stmt& read, std::string_view id) {
  Status st = read.BindText(1, id);
  if (!st.ok()) return Fail(st);
  auto row = read.Step();
  if (!row) {
    read.Reset();
    return Fail(row.error());
  }
  Stored stored;
  if (*row) {
    stored.exists = true;
    stored.live = read.ColumnInt64(0) != 0;
    stored.value = std::string(read.ColumnText(1));
    stored.changed = std::string(read.ColumnText(2));
    // For "9999-12-31 23:59:59" the time is later than now and valid, but one second more is
    // beyond SQLite's range and gives NULL, so this is 1. A text that is no time fails the middle
    // test and gives 0.
    stored.last_time = read.ColumnInt64(3) != 0;
  }
  read.Reset();
  return stored;
}

// Resets after a failure too, because a statement that was stepped must be reset before SQLite
// accepts new bindings.
Status RunWith(Stmt& stmt, Params params) {
  Status st = stmt.BindAll(params);
  if (st.ok()) st = stmt.Run();
  stmt.Reset();
  return st;
}

// Brings the row id to the wanted state: reads what is stored, returns early when nothing would
// change, then retires, inserts or updates. The statements are compiled at the first use of each
// table and kept in stmts.
Result<Setting> Write(Db& db, size_t t, HostVariableWriter::Statements& stmts, std::string_view id,
                      std::string_view owner, std::string_view key, bool live,
                      std::string_view value) {
  const TableColumns& columns = kTableColumns[t];
  if (!stmts.prepared) {
    Status st = Prepare(db, columns, stmts);
    if (!st.ok()) return Fail(st);
  }
  auto stored = ReadRow(stmts.read, id);
  if (!stored) return Fail(stored.error());
  const bool has_value = !columns.value_column.empty();
  // A retired and a missing row count alike when live is false, so removing what was never there
  // writes nothing. Skipping equal values also keeps the change time, so a repeated setting does
  // not look newer to other copies.
  const bool unchanged =
      live ? stored->live && (!has_value || stored->value == value) : !stored->live;
  if (unchanged) return Setting::kUnchanged;
  // Without this refusal kNextTime would fall through to its ELSE and write the current time,
  // which is earlier than the stored one.
  if (stored->exists && stored->last_time) {
    return Fail(std::string(columns.table) + " " + std::string(id.substr(0, 12)) +
                ": geaendert_am \"" + stored->changed +
                "\" laesst keine spaetere Aenderungszeit zu; nichts geaendert");
  }
  Status st;
  if (!live) {
    // Only a live row gets here; a missing or retired one has already returned as unchanged.
    st = RunWith(stmts.retire, {id});
  } else if (!stored->exists) {
    st = has_value ? RunWith(stmts.insert, {id, owner, key, value})
                   : RunWith(stmts.insert, {id, owner, key});
  } else {
    // A retired row still occupies its derived id, so inserting again would break the primary key;
    // the update revives it instead.
    st = has_value ? RunWith(stmts.update, {id, value}) : RunWith(stmts.update, {id});
  }
  if (!st.ok()) return Fail(st);
  if (!live) return Setting::kRetired;
  // stored holds the state before the write: a row that was live has a new value, while a missing
  // or revived one counts as added.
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
  // True only when all the tables are there; a store with some of them counts as having none.
  return stmt->ColumnInt64(0) == static_cast<int64_t>(kHostVariableTables.size());
}

Status CreateHostVariableTables(Db& db) {
  auto exist = HostVariableTablesExist(db);
  if (!exist) return exist.error();
  // An existing set skips the script. For a partial set the script runs, and its IF NOT EXISTS
  // clauses leave the present tables alone.
  if (*exist) return Status();
  return db.Exec(kCreateTables);
}

// Creates the tables before handing out a writer, since the statements Write compiles later need
// them.
Result<HostVariableWriter> HostVariableWriter::Open(Db& db) {
  Status created = CreateHostVariableTables(db);
  if (!created.ok()) return Fail(created);
  return HostVariableWriter(db);
}

Result<Setting> HostVariableWriter::SetHostVariable(std::string_view host_id, std::string_view key,
                                                    std::string_view value) {
  // An empty value retires the variable, so an empty text is never stored as a value here. The id
  // is a temporary that lives until Write returns, long enough for the view passed on.
  return Write(*db_, 0, tables_[0], HostVariableId(host_id, key), host_id, key, !value.empty(),
               value);
}

Result<Setting> HostVariableWriter::SetHostGroup(std::string_view host_id, std::string_view group,
                                                 bool member) {
  // The empty value is neither compared nor bound, as this table has no value column; member alone
  // decides.
  return Write(*db_, 1, tables_[1], HostGroupId(host_id, group), host_id, group, member, "");
}

Result<Setting> HostVariableWriter::SetGroupVariable(std::string_view group, std::string_view key,
                                                     std::string_view value) {
  // As for host variables, an empty value retires the row; the group's name takes the place of the
  // host id as owner.
  return Write(*db_, 2, tables_[2], GroupVariableId(group, key), group, key, !value.empty(), value);
}

// Opens a writer for a single change, so each call checks the tables and compiles the statements
// anew; a series of changes does that once through one HostVariableWriter.
Result<Setting> SetHostVariable(Db& db, std::string_view host_id, std::string_view key,
                                std::string_view value) {
  auto writer = HostVariableWriter::Open(db);
  if (!writer) return Fail(writer.error());
  return writer->SetHostVariable(host_id, key, value);
}

Result<Setting> SetHostGroup(Db& db, std::string_view host_id, std::string_view group,
                             bool member) {
  auto writer = HostVariableWriter::Open(db);
  if (!writer) return Fail(writer.error());
  return writer->SetHostGroup(host_id, group, member);
}

Result<Setting> SetGroupVariable(Db& db, std::string_view group, std::string_view key,
                                 std::string_view value) {
  auto writer = HostVariableWriter::Open(db);
  if (!writer) return Fail(writer.error());
  return writer->SetGroupVariable(group, key, value);
}

}  // namespace korvane::store
