// The merge driver: both sides imported into one store in memory, the rows
// both changed combined against the base, its export put in place of ours
// once all of it has succeeded.
#include "replication/merge.h"

#include <algorithm>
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
#include "base/replace_file.h"
#include "replication/dump_reader.h"
#include "replication/dump_writer.h"
#include "replication/import.h"
#include "replication/merge_warnings.h"
#include "replication/three_way.h"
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

// The dump in the file at path; git hands an empty file as the base when
// the two sides share none, which is a dump without rows.
Result<Dump> ReadDumpFile(std::string_view path, bool empty_is_none) {
  auto file = InputFile::Open(path);
  if (!file) return Fail(file.error());
  if (empty_is_none && file->IsEmptyFile()) return Dump();
  return ReadDump(*file);
}

// The base is read on a thread of its own while ours is read and imported,
// so that reading it costs no time where a second core is free.
class BaseRead {
 public:
  BaseRead(std::string_view path, std::string_view name) : path_(path), name_(name) {
    try {
      thread_ = std::thread([this] { Read(); });
    } catch (const std::system_error&) {
      Read();  // no thread to be had: it is read here
    }
  }
  ~BaseRead() { (void)Wait(); }
  BaseRead(const BaseRead&) = delete;
  BaseRead& operator=(const BaseRead&) = delete;

  // Waits for the base; its error names the base.
  Status Wait() {
    if (thread_.joinable()) thread_.join();
    return status_;
  }
  // REQUIRES: Wait() gave success.
  Dump& dump() { return dump_; }

 private:
  void Read() {
    try {
      auto dump = ReadDumpFile(path_, true);
      if (dump) {
        dump_ = std::move(*dump);
      } else {
        status_ = dump.error().Wrap(name_);
      }
    } catch (const std::bad_alloc&) {
      status_ = Status::Error("zu wenig Arbeitsspeicher");
    }
  }

  std::string path_, name_;
  Status status_;
  Dump dump_;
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

// The merged rows, notes and warnings, before anything is written.
struct Merged {
  MemoryOutStream dump;  // grows without copying
  std::vector<std::string> notes, warnings;
};

// ours is imported into the store, then theirs with the rows that both
// sides changed combined against the base (replication/three_way.h); an
// error names the side it concerns, and a bad base is reported first,
// whatever else went wrong. A conflict names each row by its side and the
// file: git's files are temporary ones whose names alone would not tell the
// user which of the two rows is theirs. Two live rows of one name within
// ours alone are both ours. The warnings are the second import's: about
// the rows that theirs changed, not those that ours held already. Each
// dump is dropped as soon as it has done its part: the base once theirs
// has been combined with it, ours once it is in the store.
Status MergeDumps(std::string_view ours, std::string_view theirs, const SideNames& names,
                  std::string_view git_file, BaseRead& base, Merged& merged) {
  auto our_dump = ReadDumpFile(ours, false);
  Status base_status = base.Wait();
  if (!base_status.ok()) return base_status;
  if (!our_dump) return our_dump.error().Wrap(names.ours_file);
  const bool has_base =
      std::ranges::any_of(base.dump().tables, [](const DumpRows& rows) { return !rows.empty(); });
  auto db = MemoryStore();
  if (!db) return db.error();
  Result<Dump> their_dump = Dump();
  auto read_theirs = [&] {
    their_dump = ReadDumpFile(theirs, false);
    return their_dump ? Status() : their_dump.error().Wrap(names.theirs_file);
  };
  ThreeWayResult combined;
  if (has_base) {
    Status st = read_theirs();
    if (!st.ok()) return st;
    combined = CombineRows(base.dump(), *our_dump, *their_dump, {names.ours, names.theirs});
    base.dump() = Dump();
  }
  auto first = ImportDump(*db, *our_dump, {names.ours, names.ours, false, git_file});
  if (!first) return first.error().Wrap(names.ours_file);
  *our_dump = Dump();
  if (!has_base) {
    Status st = read_theirs();
    if (!st.ok()) return st;
  }
  auto second = ImportDump(*db, *their_dump, {names.ours, names.theirs, false, git_file});
  if (!second) return second.error().Wrap(names.theirs_file);
  *their_dump = Dump();
  // Held whole: ours must change only once, with all of the merged dump.
  Status st = Export(*db, merged.dump);
  if (!st.ok()) return st;
  merged.notes = std::move(combined.notes);
  merged.warnings = std::move(second->warnings);
  return Status();
}

}  // namespace

Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err, const MergeNames& names) {
  const SideNames sides = NamesFor(base, ours, theirs, names);
  const std::string_view git_file = names.display_path.empty() ? ours : names.display_path;
  Merged merged;
  {
    BaseRead base_read(base, sides.base_file);
    Status st;
    try {
      st = MergeDumps(ours, theirs, sides, git_file, base_read, merged);
    } catch (const std::bad_alloc&) {
      st = Status::Error("zu wenig Arbeitsspeicher");
    }
    if (!st.ok()) return st;
  }
  // The store and the dumps are gone before ours is written.
  Status st = ReplaceFile(ours, merged.dump.view());
  if (!st.ok()) return st.Wrap(sides.ours_file);
  // The merge is written; a lost note changes nothing in it.
  WriteNotes(merged.notes, err);
  WriteWarnings(merged.warnings, err);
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
