// The merge driver: the base checked, both sides imported into one store in
// memory, its export written over ours once all of it has succeeded.
#include "replication/merge.h"

#include <string>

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

// The output of Export, which writes the whole dump in one write once every
// table has been read: that write replaces the contents of the file, the
// one moment it changes, and the text goes there without a copy.
class FileRewrite : public OutStream {
 public:
  explicit FileRewrite(std::string_view path) : path_(path) {}
  Status Write(std::string_view data) override {
    // Export makes one write. Should it ever make more, the file would hold
    // a first part only: the merge must then fail, never pass for done.
    if (written_) return Status::Error("schreiben: Dump in mehreren Teilen");
    written_ = true;
    return RewriteFile(path_, data);
  }
  bool written() const { return written_; }

 private:
  std::string path_;
  bool written_ = false;
};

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
  // Export writes the whole dump in one write, and only once every table
  // has been read: that write is the one moment ours changes, and the text
  // goes to the file without a copy of its own.
  FileRewrite merged(ours);
  st = Export(*db, merged);
  if (!st.ok()) return merged.written() ? st.Wrap(ours) : st;
  return Status();
}

Status CmdMerge(Words words) {
  if (words.size() < 3) return Status::Error("usage: merge <basis> <unsere> <ihre>");
  return MergeFiles(words[0], words[1], words[2]);
}

}  // namespace korvane::replication
