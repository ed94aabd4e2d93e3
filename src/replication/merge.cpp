// The merge driver: the base checked, both sides imported into one store in
// memory, its export written over ours once all of it has succeeded.
#include "replication/merge.h"

#include <string>
#include <utility>

#include "base/file.h"
#include "base/io.h"
#include "replication/dump_reader.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "store/migrate.h"
#include "store/open.h"

namespace korvane::replication {

namespace {

// The store the two sides are merged in: the schema that `init` gives a
// file, but held in memory, its temporary tables and journals too, so that
// nothing reaches the disk.
Result<store::Db> MemoryStore() {
  auto db = store::Open(":memory:");
  if (!db) return db;
  Status st = db->Exec("PRAGMA temp_store = MEMORY");
  if (!st.ok()) return Fail(st);
  store::MigrateResult migrated = store::Migrate(*db, store::SchemaFiles());
  if (!migrated.status.ok()) return Fail(migrated.status);
  return db;
}

// git hands an empty file as the base when the two sides share none.
Status CheckBase(std::string_view path) {
  auto file = InputFile::Open(path);
  if (!file) return file.error();
  if (file->IsEmptyFile()) return Status();
  auto dump = ReadDump(*file);
  return dump ? Status() : dump.error();
}

Status ImportFile(store::Db& db, std::string_view path) {
  auto file = InputFile::Open(path);
  if (!file) return file.error();
  auto counts = Import(db, *file);
  return counts ? Status() : counts.error();
}

}  // namespace

Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs) {
  Status st = CheckBase(base);
  if (!st.ok()) return st.Wrap(base);
  auto db = MemoryStore();
  if (!db) return db.error();
  st = ImportFile(*db, ours);
  if (!st.ok()) return st.Wrap(ours);
  st = ImportFile(*db, theirs);
  if (!st.ok()) return st.Wrap(theirs);
  StringOutStream merged;
  st = Export(*db, merged);
  if (!st.ok()) return st;
  // The rows live on in the text; the store's memory goes before the write.
  db->Close();
  st = RewriteFile(ours, merged.text());
  return st.Wrap(ours);
}

Status CmdMerge(Words words) {
  if (words.size() < 3) return Status::Error("usage: merge <basis> <unsere> <ihre>");
  return MergeFiles(words[0], words[1], words[2]);
}

}  // namespace korvane::replication
