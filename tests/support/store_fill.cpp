// The write lock from /proc/locks, and bulk filling of a store through SQL.
#include "support/store_fill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/cli.h"

namespace korvane::test {

// Inspects, exports, copies and fills stores for tests that need a large store or must know what a
// process is doing to one. The lock check reads only /proc/locks and never opens the store, so it
// cannot disturb the locks it looks for. The other helpers go through SqlQuery, SqlExec, the
// korvane binary or plain file copying.
bool HoldsStoreWriteLock(pid_t pid) {
  // Lines read "1: POSIX  ADVISORY  WRITE 4711 08:01:1234 120 120".
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string pid_text = std::to_string(pid);
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, device, start, end;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiting lock
    fields >> mode >> access >> owner >> device >> start >> end;
    // In WAL mode SQLite takes its write lock on byte 120 of the -shm file, so start and end are
    // both 120. Device and inode are not compared: a matching lock on any file of this process
    // counts.
    if (kind == "POSIX" && access == "WRITE" && owner == pid_text && start == "120" &&
        end == "120") {
      return true;
    }
  }
  return false;
}

std::string IntegrityCheck(const std::string& db_path) {
  auto rows = SqlQuery(db_path, "PRAGMA integrity_check");
  std::string text;
  // A sound store gives the single row "ok", so the result is exactly "ok". Several problem rows
  // are joined without a separator.
  for (const auto& row : rows) text += row.empty() || !row[0] ? "?" : *row[0];
  return text;
}

std::string ExportStore(const std::string& cwd) {
  RunOptions options;
  options.cwd = cwd;
  CliResult exported = RunKorvane({"export"}, options);
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

void CopyStore(const std::string& from, const std::string& to_dir) {
  // Only the main file is copied, so changes still in the source's -wal do not come along; they
  // must be checkpointed first.
  std::filesystem::copy_file(from, to_dir + "/korvane.db",
                             std::filesystem::copy_options::overwrite_existing);
  // Files left from an earlier store in to_dir must go, since an old -wal does not belong to the
  // new main file. Removing a missing file is no error.
  for (const char* suffix : {"-wal", "-shm"})
    std::filesystem::remove(to_dir + "/korvane.db" + suffix);
}

// Needs a store whose tables exist, and counts of at least 1: each recursive n yields 1 before
// testing its limit. Ids are a two-character prefix and 30 digits, 32 in all. Host numbers wrap
// within 1 to hosts: with 10 hosts, vorgang 10 belongs to host 1. Host 251 gets 10.8.1.1. Two
// positions are added for every row in vorgang, including rows that were there before.
void FillStore(const std::string& db_path, int hosts, int vorgaenge, int secrets) {
  std::ostringstream sql;
  sql << "BEGIN;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
      << hosts
      << ")\n"
         "INSERT INTO host(id,name,arch,os,rolle,vpn_ip,erstellt_am,geaendert_am)\n"
         "SELECT printf('a0%030d',i), printf('host-%05d',i), 'amd64', 'debian12', 'web',\n"
         "       printf('10.8.%d.%d', i/250, i%250), '2025-01-01 00:00:00', '2025-01-01 00:00:00' "
         "FROM n;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
      << vorgaenge
      << ")\n"
         "INSERT INTO vorgang(id,typ,dienst,admin,status,host_id,erstellt_am,geaendert_am)\n"
         "SELECT printf('b0%030d',i), 'update', printf('dienst-%d',i%37), 'jo', 'erfolg',\n"
         "       printf('a0%030d',1+i%"
      << hosts
      << "), printf('2025-02-%02d %02d:%02d:00',1+i%28,i%24,i%60),\n"
         "       '2025-03-01 00:00:00' FROM n;\n"
         "INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,status,geaendert_am)\n"
         "SELECT 'c0'||substr(id,3), id, 1, 'material', 'Paket '||dienst, 'ok', geaendert_am FROM "
         "vorgang;\n"
         "INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,status,geaendert_am)\n"
         "SELECT 'c1'||substr(id,3), id, 2, 'dienstleistung', 'Dienst neu geladen', 'offen', "
         "geaendert_am\n"
         "  FROM vorgang;\n"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<"
      << secrets
      << ")\n"
         "INSERT INTO secret_ref(id,host_id,dienst,name,speicher,erstellt_am,geaendert_am)\n"
         "SELECT printf('d0%030d',i), printf('a0%030d',1+(i*10)%"
      << hosts
      << "), 'postgres',\n"
         "       printf('login-%d',i), printf('vault:kv/%d',i), '2025-01-01 00:00:00', '2025-01-01 "
         "00:00:00'\n"
         "  FROM n;\n"
         "COMMIT;\n";
  // The script is one transaction, which spares a commit per statement; after an error, closing
  // the connection rolls all of it back.
  SqlExec(db_path, sql.str());
}

}  // namespace korvane::test
