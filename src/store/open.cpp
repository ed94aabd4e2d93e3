// Open: the kinds of connection, their flags and their set-up, applied in a
// fixed order.
//
// Why a reader that may not write needs a connection of its own: SQLite
// itself would create the write-ahead log and its shared-memory file for a
// reader of a store in WAL mode when they are missing (owned by the reader,
// left behind, and with the store's mode, so that the owner could no longer
// write), or fail where the folder is not writable. So such a reader joins
// the log only when the owner's files are there; without them the file
// holds every commit, and is read as it is.
#include "store/open.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace korvane::store {

namespace {

// Sets SQLite up for this program before its first connection: no memory
// statistics, which nothing reads and which would take a process-wide
// mutex on every allocation. Later calls do nothing; thread-safe.
void ConfigureSqlite() {
  // Only before SQLite initializes itself; the first connection does that.
  static const bool configured = [] {
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  }();
  (void)configured;
}

// The connection with the given open flags and extended result codes; on a
// failure SQLite's error, the connection closed.
Result<Db> OpenWithFlags(const std::string& file, int flags) {
  ConfigureSqlite();
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return Fail(db.Error(rc));
  sqlite3_extended_result_codes(handle, 1);
  return db;
}

// Switches the file to the write-ahead log. The switch reads the file's
// header and then takes the write lock from within that read; when other
// processes are switching the same new file at the same moment, SQLite
// reports the file busy at once instead of calling the busy handler (whose
// wait could deadlock there). So the switch is tried again here, within the
// same time the busy timeout gives every other statement.
Status SwitchToWal(Db& db) {
  const auto until = std::chrono::steady_clock::now() + kBusyTimeout;
  for (;;) {
    int rc = sqlite3_exec(db.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return Status();
    if ((rc & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until)
      return db.Error(rc);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The ordinary connection to an existing file, with access (read-write or
// read-only) and the busy timeout, set up no further.
Result<Db> OpenExisting(const std::string& file, int access) {
  auto opened = OpenWithFlags(file, access | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  Status st = opened ? opened->SetBusyTimeout(kBusyTimeout) : Status();
  if (!st.ok()) return Fail(st);
  return opened;
}

// The ordinary connection, created and set up.
Result<Db> OpenOrdinary(const std::string& file, int threading) {
  auto opened =
      OpenWithFlags(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | threading);
  if (!opened) return opened;
  Db& db = *opened;
  // The busy timeout comes first: the switch to the write-ahead log reads
  // the file's header, and while another process is creating or switching
  // the same file that read would otherwise fail at once.
  Status st = db.Exec("PRAGMA foreign_keys = ON");
  if (st.ok()) st = db.SetBusyTimeout(kBusyTimeout);
  if (st.ok()) st = SwitchToWal(db);
  if (!st.ok()) return Fail(st);
  return opened;
}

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

// The read-only file connection (see open.h); its errors name the path.
Result<Db> OpenReadOnlyFile(const std::string& file) {
  // With the log there, its shared memory is used read-only: a reader never
  // creates one. Without it, nothing but the file holds the store.
  const bool wal = Exists(file + "-wal");
  const std::string uri = FileUri(file, wal ? "mode=ro&readonly_shm=1" : "mode=ro&immutable=1");
  auto opened = OpenWithFlags(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  Status st = opened ? opened->SetBusyTimeout(kBusyTimeout) : opened.error();
  if (!st.ok()) return Fail(st.Wrap(file));
  return opened;
}

}  // namespace

bool MayWrite(std::string_view path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return true;
  const std::string file(path);
  if (!Exists(file)) return true;
  return ::access(file.c_str(), W_OK) == 0 && ::access(Folder(path).c_str(), W_OK) == 0;
}

Status CheckStorePath(std::string_view path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return Status();
  const std::string file(path);
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return Status();
    if (S_ISDIR(info.st_mode)) return Status::Error("ist ein Ordner, keine Speicherdatei");
    return Status::Error("keine gewoehnliche Datei (ein Geraet, eine Pipe oder ein Socket)");
  }
  if (errno != ENOENT && errno != ENOTDIR) return Status::Error(std::strerror(errno));
  // The path itself names the folder; a missing one is the usual mistake.
  if (::stat(Folder(path).c_str(), &info) != 0) return Status::Error("der Ordner fehlt");
  if (!S_ISDIR(info.st_mode)) return Status::Error("der Ordner ist kein Ordner");
  return Status();
}

Status CheckMayWrite(std::string_view path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return Status();
  const std::string file(path);
  if (Exists(file) && ::access(file.c_str(), W_OK) != 0) {
    return Status::Error("keine Schreibrechte fuer die Datei");
  }
  if (::access(Folder(path).c_str(), W_OK) != 0) {
    return Status::Error("keine Schreibrechte fuer ihren Ordner, in dem das Log entsteht");
  }
  return Status();
}

Result<Db> Open(std::string_view path, Mode mode) {
  const std::string file(path);
  Status usable = CheckStorePath(path);
  if (usable.ok() && mode == Mode::kWrite) usable = CheckMayWrite(path);
  if (!usable.ok()) return Fail(usable.Wrap(file));
  const bool ordinary = mode == Mode::kWrite || MayWrite(path);
  if (!ordinary) return OpenReadOnlyFile(file);
  switch (mode) {
    case Mode::kWrite:
    case Mode::kRead: return OpenOrdinary(file, SQLITE_OPEN_NOMUTEX);
    case Mode::kShared: return OpenOrdinary(file, SQLITE_OPEN_FULLMUTEX);
    // Without SQLITE_OPEN_CREATE a missing file is an error, also when the
    // path is a URI: a "mode=rwc" in it is refused as wider than these flags.
    case Mode::kLook: return OpenExisting(file, SQLITE_OPEN_READWRITE);
    case Mode::kReadOnly: return OpenExisting(file, SQLITE_OPEN_READONLY);
  }
  return Fail("unbekannte Art, den Speicher zu oeffnen");
}

Result<Db> OpenAsItIs(std::string_view path) {
  const std::string file(path);
  auto opened = OpenWithFlags(FileUri(file, "mode=ro&immutable=1"),
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  Status st = opened ? opened->SetBusyTimeout(kBusyTimeout) : opened.error();
  if (!st.ok()) return Fail(st.Wrap(file));
  return opened;
}

bool IsImmutable(const Db& db) {
  const char* name = sqlite3_db_filename(db.get(), "main");
  return name != nullptr && sqlite3_uri_boolean(name, "immutable", 0) != 0;
}

Result<FileTables> ReadFileTables(std::string_view path) {
  FileTables found;
  const std::string file(path);
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return found;
    return Fail(Status::Error(file + ": " + std::strerror(errno)));
  }
  found.exists = true;
  found.regular = S_ISREG(info.st_mode);
  if (!found.regular) return found;
  auto db = OpenWithFlags(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!db) return Fail(db.error());
  auto names = db->Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!names) return Fail(names.error());
  for (;;) {
    auto row = names->Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    found.tables.emplace_back(names->ColumnText(0));
  }
  return found;
}

void RemoveStoreFiles(std::string_view path) {
  const std::string file(path);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    (void)std::remove((file + suffix).c_str());
  }
}

}  // namespace korvane::store
