// Open: the store's connection settings, applied in a fixed order.
#include "store/open.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace korvane::store {

namespace {

constexpr auto kBusyTimeout = std::chrono::milliseconds(5000);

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

// The connection with the given open flags and extended result codes; on a
// failure SQLite's error, the connection closed.
Result<Db> OpenWithFlags(std::string_view path, int flags) {
  ConfigureSqlite();
  const std::string file(path);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return Fail(db.Error(rc));
  sqlite3_extended_result_codes(handle, 1);
  return db;
}

}  // namespace

Result<Db> Open(std::string_view path, Sharing sharing) {
  const int threading = sharing == Sharing::kThreads ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  auto opened =
      OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | threading);
  if (!opened) return opened;
  Db& db = *opened;
  // The busy timeout comes first: the switch to the write-ahead log reads
  // the file's header, and while another process is creating or switching
  // the same file that read would otherwise fail at once.
  for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA busy_timeout = 5000"}) {
    Status st = db.Exec(pragma);
    if (!st.ok()) return Fail(st);
  }
  Status st = SwitchToWal(db);
  if (!st.ok()) return Fail(st);
  return opened;
}

Result<Db> OpenReadOnly(std::string_view path) {
  auto opened = OpenWithFlags(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return opened;
  Status st = opened->Exec("PRAGMA busy_timeout = 5000");
  if (!st.ok()) return Fail(st);
  return opened;
}

Result<Db> OpenExisting(std::string_view path) {
  // Without SQLITE_OPEN_CREATE a missing file is an error, also when the
  // path is a URI: a "mode=rwc" in it is refused as wider than these flags.
  return OpenWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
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
  auto db = OpenWithFlags(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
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

void ConfigureSqlite() {
  // Only before SQLite initializes itself; the first connection does that.
  static const bool configured = [] {
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  }();
  (void)configured;
}

}  // namespace korvane::store
