// Two-way sync with a peer file: the counts of both directions, repeating a
// sync, deletions travelling, and what each file holds after a failure.
#include <cstdio>
#include <string>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"
#include "support/sanitizer.h"

namespace korvane::test {
namespace {

class SyncFileTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    RunOptions options{dir_.path(), "", {{"KORVANE_DB", peer()}}};
    ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  }
  std::string peer() const { return dir_ / "peer.db"; }
  std::string ExportOf(const std::string& store) {
    RunOptions options{dir_.path(), "", {{"KORVANE_DB", store}}};
    return RunKorvane({"export"}, options).out;
  }
  static std::string Row(const char* id, const char* name, const char* changed) {
    return std::string("INSERT INTO hersteller (id, name, geaendert_am) VALUES ('") + id + "', '" +
           name + "', '" + changed + "');";
  }
};

TEST_F(SyncFileTest, CountsBothWaysThenNothing) {
  // Only local: L. Only in the peer: P. Newer in the peer: S. Newer locally: T.
  SqlExec(db(), Row("L", "lokal", "2024-01-01 00:00:00") + Row("S", "alt", "2024-01-01 00:00:00") +
                    Row("T", "neu", "2024-03-01 00:00:00"));
  SqlExec(peer(), Row("P", "peer", "2024-01-01 00:00:00") + Row("S", "neu", "2024-02-01 00:00:00") +
                      Row("T", "alt", "2024-01-01 00:00:00"));
  CliResult r = Run({"sync", peer(), "ignored"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Sync mit " + peer() + ":  herein +1/~1  \u00b7  hinaus +1/~1\n");
  EXPECT_EQ(ExportOf(db()), ExportOf(peer()));
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(id || '=' || name, ' ') FROM "
                     "(SELECT * FROM hersteller ORDER BY id)"),
            "L=lokal P=peer S=neu T=neu");

  r = Run({"sync", peer()});
  EXPECT_EQ(r.out, "Sync mit " + peer() + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");

  // A deletion mark set in the peer gets a new change time from the
  // trigger and arrives here as an update.
  SqlExec(peer(), "UPDATE hersteller SET geloescht_am = '2025-05-05 05:05:05' WHERE id = 'L'");
  r = Run({"sync", peer()});
  EXPECT_EQ(r.out, "Sync mit " + peer() + ":  herein +0/~1  \u00b7  hinaus +0/~0\n");
  EXPECT_EQ(SqlValue(db(), "SELECT geloescht_am FROM hersteller WHERE id = 'L'"),
            "2025-05-05 05:05:05");
  EXPECT_EQ(ExportOf(db()), ExportOf(peer()));
}

TEST_F(SyncFileTest, UsageWithoutPeer) {
  CliResult r = Run({"sync"});
  ExpectRefused(r, "fehler: usage: sync <peer.db>\n");
}

TEST_F(SyncFileTest, PeerThatCannotBeOpened) {
  SqlExec(db(), Row("L", "lokal", "2024-01-01 00:00:00"));
  const std::string before = ExportOf(db());
  CliResult r = Run({"sync", dir_.path()});
  ExpectRefused(r, "fehler: peer " + dir_.path() + ": ist ein Ordner, keine Speicherdatei\n");
  EXPECT_EQ(ExportOf(db()), before);
}

// A peer file that is missing or empty gets the schema and every row; one
// that holds other tables is refused untouched; a folder that is missing
// stays missing.
struct NewPeerCase {
  const char* what;
  const char* file;     // the peer, in the test's folder
  const char* content;  // nullptr: no file; else the file's bytes or "sql:" and SQL to run
  const char* error;    // empty: the sync succeeds; {peer} stands for the path
};

class SyncNewPeerTest : public SyncFileTest, public ::testing::WithParamInterface<NewPeerCase> {};

TEST_P(SyncNewPeerTest, CreatesFillsOrRefuses) {
  const NewPeerCase& c = GetParam();
  SqlExec(db(), Row("L", "lokal", "2024-01-01 00:00:00"));
  const std::string path = dir_ / c.file;
  if (c.content != nullptr) {
    std::string content = c.content;
    if (content.starts_with("sql:")) {
      SqlExec(path, content.substr(4));
    } else {
      WriteFile(path, content);
    }
  }
  const std::string before = ExportOf(db());
  const std::string bytes = c.content != nullptr ? ReadFile(path) : "";
  CliResult r = Run({"sync", path});
  std::string error = c.error;
  if (error.empty()) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sync mit " + path + ":  herein +0/~0  \u00b7  hinaus +1/~0\n");
    EXPECT_EQ(ExportOf(path), before);
    EXPECT_EQ(SqlValue(path, "SELECT count(*) FROM _migrations"), "2");
    r = Run({"sync", path});
    EXPECT_EQ(r.out, "Sync mit " + path + ":  herein +0/~0  \u00b7  hinaus +0/~0\n") << r.err;
    return;
  }
  error.replace(error.find("{peer}"), 6, path);
  ExpectRefused(r, error);
  EXPECT_EQ(ExportOf(db()), before);
  if (c.content == nullptr) {
    EXPECT_FALSE(FileExists(path));
  } else {
    EXPECT_EQ(ReadFile(path), bytes);
  }
  for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(FileExists(path + suffix)) << suffix;
}

INSTANTIATE_TEST_SUITE_P(Peers, SyncNewPeerTest,
                         ::testing::Values(NewPeerCase{"missing file", "neu.db", nullptr, ""},
                                           NewPeerCase{"empty file", "leer.db", "", ""},
                                           NewPeerCase{
                                               "database with other tables", "fremd.db",
                                               "sql:CREATE TABLE notiz (text);",
                                               "fehler: peer {peer}: kein korvane-Speicher\n"},
                                           NewPeerCase{"missing folder", "fehlt/neu.db", nullptr,
                                                       "fehler: peer {peer}: der Ordner fehlt\n"}),
                         NameFromWhat());

// A sync that fails after it created the peer leaves no file behind: here
// the local store holds a number the dump cannot carry.
TEST_F(SyncFileTest, FailedSyncRemovesThePeerItCreated) {
  SqlExec(db(),
          "PRAGMA foreign_keys = OFF;"
          "INSERT INTO lager (id, artikel_id, speicher_art, hash, groesse)"
          " VALUES ('l', 'x', 's', 'h', 1e999);");
  const std::string path = dir_ / "neu.db";
  CliResult r = Run({"sync", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: lager.groesse: unendliche Zahl hat keine JSON-Form\n");
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(FileExists(path + suffix)) << suffix;
}

// Memory that runs out during a sync to a new peer (the address space
// limited more and more, around a 4 MB text that the sync buffers) fails
// the sync, and the peer it created is gone, whichever allocation failed:
// SQLite's, or one of the program's own (which throws).
TEST_F(SyncFileTest, RunningOutOfMemoryRemovesThePeerItCreated) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer needs an unlimited address space";
  SqlExec(db(),
          "INSERT INTO hersteller (id, name, kommentar, geaendert_am) VALUES "
          "('B', 'gross', hex(randomblob(2000000)), '2024-01-01 00:00:00');");
  const std::string path = dir_ / "neu.db";
  RunOptions options;
  options.cwd = dir_.path();
  options.program = "/usr/bin/prlimit";
  int failures = 0, thrown = 0;
  for (int megabytes = 128; megabytes >= 8; megabytes -= 8) {
    CliResult r = RunKorvane(
        {"--as=" + std::to_string(megabytes << 20), "--", KORVANE_BIN, "sync", path}, options);
    if (r.status == 0) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
      continue;
    }
    // Below some limit the loader cannot map the program's libraries: it
    // never ran, and no lower limit runs it either.
    if (r.status == 127 &&
        r.err.find("error while loading shared libraries") != std::string::npos) {
      break;
    }
    ++failures;
    EXPECT_EQ(r.status, 1) << megabytes << " MB: " << r.err;
    if (r.err == "fehler: peer " + path + ": zu wenig Arbeitsspeicher\n") ++thrown;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_FALSE(FileExists(path + suffix)) << megabytes << " MB: " << suffix << " " << r.err;
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_GT(thrown, 0) << "no limit made an allocation of the program's own fail";
}

TEST_F(SyncFileTest, OutwardFailureKeepsTheInwardChanges) {
  SqlExec(db(), Row("L", "lokal", "2024-01-01 00:00:00"));
  SqlExec(peer(), Row("P", "peer", "2024-01-01 00:00:00") +
                      "CREATE TRIGGER gesperrt BEFORE INSERT ON hersteller "
                      "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;");
  CliResult r = Run({"sync", peer()});
  ExpectRefused(r, "fehler: hersteller: constraint failed: gesperrt (1811)\n");
  EXPECT_EQ(SqlValue(db(), "SELECT group_concat(id) FROM (SELECT id FROM hersteller ORDER BY id)"),
            "L,P");
  EXPECT_EQ(SqlValue(peer(), "SELECT group_concat(id) FROM hersteller"), "P");

  // Once the cause is gone, the next sync completes what is missing.
  SqlExec(peer(), "DROP TRIGGER gesperrt");
  r = Run({"sync", peer()});
  EXPECT_EQ(r.out, "Sync mit " + peer() + ":  herein +0/~0  \u00b7  hinaus +1/~0\n") << r.err;
  EXPECT_EQ(ExportOf(db()), ExportOf(peer()));
}

TEST_F(SyncFileTest, InwardFailureChangesNeitherFile) {
  // Both files made a live host "web1", each with its own id.
  SqlExec(db(), "INSERT INTO host (id, name, arch, os) VALUES ('a', 'web1', 'amd64', 'x');");
  SqlExec(peer(), "INSERT INTO host (id, name, arch, os) VALUES ('b', 'web1', 'amd64', 'x');" +
                      Row("P", "peer", "2024-01-01 00:00:00"));
  const std::string local_before = ExportOf(db()), peer_before = ExportOf(peer());
  CliResult r = Run({"sync", peer()});
  ExpectRefused(r, "fehler: host: \"web1\" ist zweimal lebend: a (" + db() + ") und b (" + peer() +
                       "); einen stilllegen (korvane host rm ...) und erneut synchronisieren\n");
  EXPECT_EQ(ExportOf(db()), local_before);
  EXPECT_EQ(ExportOf(peer()), peer_before);
}

// In the second half of a sync the store's rows are the incoming ones; the
// message still names the local store's row first. (A store without the
// index on live host names can hold two "web1"; the peer cannot.)
TEST_F(SyncFileTest, OutwardConflictNamesTheLocalRowFirst) {
  SqlExec(db(),
          "DROP INDEX host_name_aktiv_uniq;"
          "INSERT INTO host (id, name, arch, os) VALUES ('a', 'web1', 'amd64', 'x');"
          "INSERT INTO host (id, name, arch, os) VALUES ('b', 'web1', 'amd64', 'x');");
  CliResult r = Run({"sync", peer()});
  ExpectRefused(r, "fehler: host: \"web1\" ist zweimal lebend: b (" + db() + ") und a (" + peer() +
                       "); einen stilllegen (korvane host rm ...) und erneut synchronisieren\n");
}

}  // namespace
}  // namespace korvane::test
