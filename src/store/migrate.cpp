// Migrate: scripts are recorded by name only; their text is never compared.
#include "store/migrate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "store/side_indexes.h"

namespace korvane::store {

namespace {

// The default fills angewandt_am, so Apply inserts only the name. IF NOT EXISTS lets Migrate run
// this on every call.
constexpr std::string_view kCreateMigrations =
    "CREATE TABLE IF NOT EXISTS _migrations (\n"
    "\t\tname         TEXT PRIMARY KEY,\n"
    "\t\tangewandt_am TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "\t)";

// Entries directly inside the folder "schema" whose names end in ".sql".
std::vector<const EmbeddedFile*> SchemaScripts(std::span<const EmbeddedFile> files) {
  std::vector<const EmbeddedFile*> scripts;
  for (const EmbeddedFile& f : files) {
    std::string_view name = f.name;
    if (!name.starts_with("schema/") || !name.ends_with(".sql")) continue;
    // 7 is the length of "schema/": "schema/a.sql" leaves "a.sql" and is kept, "schema/old/a.sql"
    // leaves "old/a.sql" and is skipped.
    if (name.substr(7).find('/') != std::string_view::npos) continue;
    scripts.push_back(&f);
  }
  // Scripts run in the byte order of their names, not by numeric value: "schema/10.sql" would come
  // before "schema/2.sql". The pointers refer to the caller's entries, which must outlive the
  // list.
  std::sort(scripts.begin(), scripts.end(),
            [](const EmbeddedFile* a, const EmbeddedFile* b) { return a->name < b->name; });
  return scripts;
}

Result<bool> IsApplied(Db& db, std::string_view name) {
  auto stmt = db.Prepare("SELECT count(*) FROM _migrations WHERE name = ?");
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, name);
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return *row && stmt->ColumnInt64(0) > 0;
}

// Applies a script unless another process did so since the caller looked:
// the check is repeated under the write lock. Returns whether it applied.
Result<bool> Apply(Db& db, const EmbeddedFile& script) {
  auto tx = Transaction::BeginImmediate(db);
  if (!tx) return Fail(tx.error());
  auto applied = IsApplied(db, script.name);
  if (!applied) return Fail(applied.error());
  if (*applied) return false;
  // The script and its record share one transaction, so a script that fails leaves no record and
  // the next Migrate tries it again. A script must therefore not begin or commit a transaction of
  // its own.
  Status st = db.Exec(script.data);
  if (!st.ok()) return Fail(st.Wrap("migration " + std::string(script.name)));
  auto insert = db.Prepare("INSERT INTO _migrations(name) VALUES(?)");
  if (!insert) return Fail(insert.error());
  st = insert->BindText(1, script.name);
  if (st.ok()) st = insert->Run();
  if (st.ok()) st = tx->Commit();
  if (!st.ok()) return Fail(st);
  return true;
}

// A failed query also gives false, so PendingMigrations probes the schema first and reports an
// unreadable file there.
bool HasMigrationsTable(Db& db) {
  auto stmt =
      db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '_migrations'");
  if (!stmt) return false;
  auto row = stmt->Step();
  return row && *row;
}

}  // namespace

Result<int> PendingMigrations(Db& db, std::span<const EmbeddedFile> files) {
  const auto scripts = SchemaScripts(files);
  // Reading the schema shows whether the file is a store at all.
  auto probe = db.Prepare("SELECT count(*) FROM sqlite_master");
  if (!probe) return Fail(probe.error());
  auto probed = probe->Step();
  if (!probed) return Fail(probed.error());
  // Without the table no script is recorded, so all count as pending. IsApplied would fail here,
  // and creating the table would make a mere count write to the store.
  if (!HasMigrationsTable(db)) return static_cast<int>(scripts.size());
  int pending = 0;
  for (const EmbeddedFile* script : scripts) {
    auto applied = IsApplied(db, script->name);
    if (!applied) return Fail(applied.error());
    pending += !*applied;
  }
  return pending;
}

MigrateResult MigrateStore(Db& db, std::string_view path) {
  if (!db.IsReadOnly()) {
    MigrateResult result = Migrate(db, SchemaFiles());
    if (result.status.ok()) result.status = EnsureSideIndexes(db);
    return result;
  }
  MigrateResult result;
  auto pending = PendingMigrations(db, SchemaFiles());
  if (!pending) {
    result.status = pending.error().Wrap(path);
  } else if (*pending > 0) {
    result.status = Status::Error(std::string(path) + ": " + std::to_string(*pending) +
                                  " Migration(en) ausstehend, die Datei ist hier nicht "
                                  "beschreibbar: \"korvane migrate\" als ein Benutzer "
                                  "ausfuehren, der sie schreiben darf");
  }
  return result;
}

// Each script commits on its own. An error at the third of five leaves the first two in place,
// counted in applied, and the last two untried.
MigrateResult Migrate(Db& db, std::span<const EmbeddedFile> files) {
  MigrateResult result;
  result.status = db.Exec(kCreateMigrations);
  if (!result.status.ok()) return result;
  for (const EmbeddedFile* script : SchemaScripts(files)) {
    auto applied = IsApplied(db, script->name);
    if (!applied) {
      result.status = applied.error();
      return result;
    }
    // This check outside the transaction spares an up-to-date store the write lock for each
    // script.
    if (*applied) continue;
    auto applied_now = Apply(db, *script);
    if (!applied_now) {
      result.status = applied_now.error();
      return result;
    }
    // Adds 0 when another process applied the script between the two checks, so the count covers
    // only this call's work.
    result.applied += *applied_now;
  }
  return result;
}

}  // namespace korvane::store
