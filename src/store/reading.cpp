// Reading without writing. SQLite itself would create the write-ahead log
// and its shared-memory file for a reader of a store in WAL mode when they
// are missing (owned by the reader, left behind, and with the store's mode,
// so that the owner could no longer write), or fail where the folder is not
// writable. So a reader joins the log only when the owner's files are
// there; without them the file holds every commit, and is read as it is.
#include "store/reading.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "store/migrate.h"
#include "store/open.h"

namespace korvane::store {

namespace {

std::string Folder(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// path as a URI file name: every byte but the unreserved ones and '/'
// percent-encoded, so that '?', '#' and '%' in a name stay part of it.
std::string FileUri(std::string_view path, std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

Status InPath(std::string_view path, const Status& st) {
  return Status::Error(std::string(path) + ": " + st.message());
}

}  // namespace

bool MayWrite(std::string_view path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return true;
  const std::string file(path);
  if (!Exists(file)) return true;
  return ::access(file.c_str(), W_OK) == 0 && ::access(Folder(path).c_str(), W_OK) == 0;
}

Result<Db> OpenReadOnlyFile(std::string_view path) {
  const std::string file(path);
  // With the log there, its shared memory is used read-only: a reader never
  // creates one. Without it, nothing but the file holds the store.
  const bool wal = Exists(file + "-wal");
  const std::string uri = FileUri(path, wal ? "mode=ro&readonly_shm=1" : "mode=ro&immutable=1");
  sqlite3* handle = nullptr;
  ConfigureSqlite();
  int rc = sqlite3_open_v2(
      uri.c_str(), &handle,
      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
      nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return Fail(db.Error(rc));
  sqlite3_extended_result_codes(handle, 1);
  Status st = db.Exec("PRAGMA busy_timeout = 5000");
  if (!st.ok()) return Fail(st);
  return db;
}

Result<Db> OpenForReading(std::string_view path, Sharing sharing) {
  if (MayWrite(path)) {
    auto db = Open(path, sharing);
    if (!db) return db;
    MigrateResult migrated = Migrate(*db, SchemaFiles());
    if (!migrated.status.ok()) return Fail(migrated.status);
    return db;
  }
  auto db = OpenReadOnlyFile(path);
  if (!db) return Fail(InPath(path, db.error()));
  auto pending = PendingMigrations(*db, SchemaFiles());
  if (!pending) return Fail(InPath(path, pending.error()));
  if (*pending > 0) {
    return Fail(std::string(path) + ": " + std::to_string(*pending) +
                " Migration(en) ausstehend, die Datei ist hier nicht beschreibbar: "
                "\"korvane migrate\" als ein Benutzer ausfuehren, der sie schreiben darf");
  }
  return db;
}

namespace {

bool Stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

long long Nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

FileIdentity IdentifyFile(std::string_view path) {
  const std::string file(path);
  struct stat st {};
  FileIdentity identity;
  if (!Stat(file, st)) return identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.mtime_ns = Nanoseconds(st.st_mtim);
  if (Stat(file + "-wal", st)) {
    identity.has_wal = true;
    identity.wal_size = st.st_size;
    identity.wal_mtime_ns = Nanoseconds(st.st_mtim);
  }
  return identity;
}

bool IsImmutable(const Db& db) {
  const char* name = sqlite3_db_filename(db.get(), "main");
  return name != nullptr && sqlite3_uri_boolean(name, "immutable", 0) != 0;
}

}  // namespace korvane::store
