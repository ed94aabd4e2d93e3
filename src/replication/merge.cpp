// The merge driver: the base checked, both sides imported into one store in
// memory, its export written over ours once all of it has succeeded.
#include "replication/merge.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/io.h"
#include "base/memory_out_stream.h"
#include "replication/dump_reader.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge_warnings.h"
#include "store/migrate.h"
#include "store/open.h"

namespace korvane::replication {

namespace {

// The store the two sides are merged in: the schema that `init` gives a
// file, but held in memory, its temporary tables and journals too, so that
// nothing reaches the disk. Only this thread uses it.
Result<store::Db> MemoryStore() {
  auto db = store::Open(":memory:", store::Mode::kWrite);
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

// Imports the dump at path, a conflict naming the store's row and the
// file's as labels says.
Result<ImportCounts> ImportFile(store::Db& db, std::string_view path, const ImportLabels& labels) {
  auto file = InputFile::Open(path);
  if (!file) return Fail(file.error());
  return Import(db, *file, labels);
}

// The base is read on a thread of its own while the two sides are merged,
// so that checking it costs no time where a second core is free.
class BaseCheck {
 public:
  BaseCheck(std::string_view path, std::string_view name) : path_(path), name_(name) {
    try {
      thread_ = std::thread([this] { result_ = Checked(); });
    } catch (const std::system_error&) {
      result_ = Checked();  // no thread to be had: the check runs here
    }
  }
  ~BaseCheck() { (void)Result(); }
  BaseCheck(const BaseCheck&) = delete;
  BaseCheck& operator=(const BaseCheck&) = delete;

  // Waits for the check; its error names the base.
  Status Result() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  Status Checked() {
    try {
      return CheckBase(path_).Wrap(name_);
    } catch (const std::bad_alloc&) {
      return Status::Error("zu wenig Arbeitsspeicher");
    }
  }

  std::string path_, name_;
  Status result_;
  std::thread thread_;
};

// The words messages use for the three files and the two sides.
struct SideNames {
  std::string base_file, ours_file, theirs_file;  // prefixes of errors about a file
  std::string ours, theirs;                       // "<label>: <name>"
};

SideNames NamesFor(std::string_view base, std::string_view ours, std::string_view theirs,
                   const MergeNames& names) {
  auto name = [&](std::string_view own, std::string_view path) {
    if (!own.empty()) return std::string(own);
    return std::string(names.display_path.empty() ? path : names.display_path);
  };
  auto file = [&](std::string_view own, std::string_view path, std::string_view label) {
    if (own.empty() && names.display_path.empty()) return std::string(path);
    return name(own, path) + " (" + std::string(label) + ")";
  };
  return {file({}, base, "basis"), file(names.ours_name, ours, names.ours_label),
          file(names.theirs_name, theirs, names.theirs_label),
          std::string(names.ours_label) + ": " + name(names.ours_name, ours),
          std::string(names.theirs_label) + ": " + name(names.theirs_name, theirs)};
}

// Both sides in the store, ours first; an error names the side it
// concerns. A conflict names each row by its side, in the words of the
// synopsis, and the file: git's files are temporary ones whose names alone
// would not tell the user which of the two rows is theirs. Two live rows of
// one name within ours alone are both ours. The warnings are the second
// import's: about the rows that theirs changed, not those that ours held
// already.
Status ImportSides(store::Db& db, std::string_view ours, std::string_view theirs,
                   const SideNames& names, std::vector<std::string>& warnings) {
  auto first = ImportFile(db, ours, {names.ours, names.ours, false});
  if (!first) return first.error().Wrap(names.ours_file);
  auto second = ImportFile(db, theirs, {names.ours, names.theirs, false});
  if (!second) return second.error().Wrap(names.theirs_file);
  warnings = std::move(second->warnings);
  return Status();
}

}  // namespace

Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err, const MergeNames& names) {
  const SideNames sides = NamesFor(base, ours, theirs, names);
  BaseCheck base_check(base, sides.base_file);
  auto db = MemoryStore();
  std::vector<std::string> warnings;
  Status st = db ? ImportSides(*db, ours, theirs, sides, warnings) : db.error();
  // A bad base is reported first, whatever else went wrong.
  Status base_status = base_check.Result();
  if (!base_status.ok()) return base_status;
  if (!st.ok()) return st;
  // Held whole: ours must change only once, with all of the merged dump.
  MemoryOutStream merged;
  st = Export(*db, merged);
  if (!st.ok()) return st;
  // The store has done its part; its memory goes before ours is written.
  db->Close();
  st = RewriteFile(ours, merged.view());
  if (!st.ok()) return st.Wrap(sides.ours_file);
  // The merge is written; a lost warning changes nothing in it.
  WriteWarnings(warnings, err);
  return Status();
}

Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err) {
  return MergeFiles(base, ours, theirs, err, MergeNames{});
}

Status CmdMerge(cli::Context& c) {
  MergeNames names;
  if (c.args.size() > 3) names.display_path = c.args[3];
  return MergeFiles(c.args[0], c.args[1], c.args[2], c.err, names);
}

}  // namespace korvane::replication
