// Fuzzes the import into a store: any bytes either merge or fail, a failure
// leaves the store exactly as it was, and a merge keeps the store sound,
// counts what it added, changes nothing when the same dump comes again, and
// leaves a store that every listing can show.
// Inputs may abbreviate long runs, so that short ones reach values of many
// tabs or deep nesting: the byte 0x01, a count byte n and two unit bytes
// stand for the unit repeated 512 * (n + 1) times (up to 256 KiB of units).
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "inventory/inventory.h"
#include "journal/journal.h"
#include "replication/catalogue.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "store/migrate.h"
#include "store/open.h"
#include "targets.h"

namespace korvane::fuzz {

namespace {

using replication::Export;
using replication::Import;
using replication::ImportCounts;
using replication::kSyncTables;
using replication::SyncTable;
using store::Db;
using store::Migrate;
using store::Open;

// Rows for the dump to meet: a manufacturer, a host, an operation on it
// with a line item, and a secret reference, so updates and clashes happen.
constexpr std::string_view kStoreRows = R"sql(
INSERT INTO hersteller(id,name,erstellt_am,geaendert_am)
  VALUES('11111111111111111111111111111111','Hersteller','2025-01-01 00:00:00','2025-01-01 00:00:00');
INSERT INTO host(id,name,arch,os,erstellt_am,geaendert_am)
  VALUES('22222222222222222222222222222222','web-01','amd64','debian12','2025-01-01 00:00:00','2025-01-01 00:00:00');
INSERT INTO vorgang(id,typ,dienst,admin,host_id,erstellt_am,geaendert_am)
  VALUES('33333333333333333333333333333333','update','nginx','jo','22222222222222222222222222222222',
         '2025-01-01 00:00:00','2025-01-01 00:00:00');
INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,geaendert_am)
  VALUES('44444444444444444444444444444444','33333333333333333333333333333333',1,'material','x',
         '2025-01-01 00:00:00');
INSERT INTO secret_ref(id,host_id,dienst,name,speicher,erstellt_am,geaendert_am)
  VALUES('55555555555555555555555555555555','22222222222222222222222222222222','pg','app','vault:x',
         '2025-01-01 00:00:00','2025-01-01 00:00:00');
)sql";

std::string ExportText(Db& db) {
  StringOutStream out;
  Status st = Export(db, out);
  Require(st.ok(), "export of an in-memory store failed");
  return out.text();
}

int64_t RowCount(Db& db) {
  int64_t rows = 0;
  for (const SyncTable& table : kSyncTables) {
    auto count = db.Prepare("SELECT count(*) FROM " + std::string(table.name));
    Require(count && count->Step().value_or(false), "counting rows failed");
    rows += count->ColumnInt64(0);
  }
  return rows;
}

std::string FirstValue(Db& db, std::string_view sql) {
  auto stmt = db.Prepare(sql);
  Require(stmt.has_value(), "a check query failed to prepare");
  auto row = stmt->Step();
  Require(row.has_value(), "a check query failed");
  return *row ? std::string(stmt->ColumnText(0)) : std::string();
}

// A fresh in-memory store holding kStoreRows: a copy of one migrated and
// filled once, as migrating for every input would take most of the time.
Db FreshStore() {
  static Db* filled = [] {
    auto db = Open(":memory:", store::Mode::kShared);
    Require(db.has_value(), "opening an in-memory store failed");
    Require(Migrate(*db, store::SchemaFiles()).status.ok(), "migrating an in-memory store failed");
    Require(db->Exec(kStoreRows).ok(), "filling the store failed");
    return new Db(std::move(*db));
  }();
  auto db = Open(":memory:", store::Mode::kShared);
  Require(db.has_value(), "opening an in-memory store failed");
  sqlite3_backup* copy = sqlite3_backup_init(db->get(), "main", filled->get(), "main");
  Require(copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE,
          "copying the store failed");
  Require(sqlite3_backup_finish(copy) == SQLITE_OK, "copying the store failed");
  return std::move(*db);
}

std::string ExpandRuns(std::string_view input) {
  constexpr size_t kMaxText = 2 << 20;
  std::string text;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] != '\x01' || i + 3 >= input.size() || text.size() > kMaxText) {
      text += input[i];
      continue;
    }
    const size_t count = 512 * (static_cast<uint8_t>(input[i + 1]) + 1);
    for (size_t k = 0; k < count; ++k) text.append(input.substr(i + 2, 2));
    i += 3;
  }
  return text;
}

// Runs a command line of the inventory or the journal as the entry routes it.
Status RunLine(Db& db, const std::vector<std::string>& line, OutStream& out) {
  StringInStream no_input("");
  const cli::Config config;
  for (cli::CommandTable table : {inventory::Commands(), journal::Commands()}) {
    if (const cli::Command* command = cli::FindWord(table, line[0])) {
      cli::Context context{config, cli::Words(line).subspan(1), no_input, out, out, &db};
      return cli::RunCommand(*command, context);
    }
  }
  return Status::Error("no such command: " + line[0]);
}

// Every listing of the store, each operation shown too: none may fail,
// whatever values the merge brought in.
void ListEverything(Db& db) {
  StringOutStream out;
  Require(RunLine(db, {"hosts"}, out).ok(), "the host listing failed");
  Require(RunLine(db, {"secret", "list"}, out).ok(), "the secret listing failed");
  for (const char* kind : {"hersteller", "lieferant", "verkaeufer"}) {
    Require(RunLine(db, {kind, "list"}, out).ok(), "a master-data listing failed");
  }
  Require(RunLine(db, {"vorgang", "list"}, out).ok(), "the operations listing failed");
  auto ids = db.Prepare("SELECT id FROM vorgang WHERE geloescht_am IS NULL ORDER BY id LIMIT 4");
  Require(ids.has_value(), "a check query failed to prepare");
  for (;;) {
    auto row = ids->Step();
    Require(row.has_value(), "a check query failed");
    if (!*row) break;
    // As a command line can give it: up to a NUL byte.
    std::string_view id = ids->ColumnText(0);
    const std::string prefix(id.substr(0, id.find('\0')));
    Require(RunLine(db, {"vorgang", "show", prefix}, out).ok(), "showing an operation failed");
  }
}

Result<ImportCounts> ImportText(Db& db, std::string_view text) {
  StringInStream in(text);
  return Import(db, in);
}

}  // namespace

int FuzzDumpMerge(const uint8_t* data, size_t size) {
  const std::string text = ExpandRuns(std::string_view(reinterpret_cast<const char*>(data), size));
  Db store = FreshStore();
  Db* db = &store;
  const std::string before = ExportText(*db);
  const int64_t rows_before = RowCount(*db);

  auto merged = ImportText(*db, text);
  if (!merged) {
    Require(!merged.error().message().empty(), "an error without a message");
    Require(ExportText(*db) == before, "a failed import changed the store");
    return 0;
  }
  Require(FirstValue(*db, "PRAGMA integrity_check") == "ok",
          "the store is damaged after an import");
  Require(FirstValue(*db, "PRAGMA foreign_key_check").empty(), "a row points to a missing parent");
  Require(RowCount(*db) == rows_before + merged->inserted,
          "the inserted count is not the rows added");
  ListEverything(*db);
  const std::string after = ExportText(*db);
  Require(merged->updated > 0 || merged->inserted > 0 || after == before,
          "the store changed uncounted");

  auto again = ImportText(*db, text);
  Require(again && again->inserted == 0 && again->updated == 0,
          "the same dump merged a second time");
  Require(ExportText(*db) == after, "a repeated import changed the store");
  auto own = ImportText(*db, after);
  Require(own && own->inserted == 0 && own->updated == 0, "the store's own dump changed it");
  return 0;
}

}  // namespace korvane::fuzz
