// A sync that carries only the rows its imports may write ends exactly as
// one that carries both stores' whole exports: the same files, the same
// summary, warnings and errors. Random pairs of stores that share a past
// and then went apart: rows added, changed, retired on either side, many
// in the same second (ties), names taken twice (conflicts), operations
// "erfolg" left without an "ok" item, clocks ahead, and now and then a
// value that a dump cannot carry unchanged or a change time the import
// refuses. Each pair is synced twice both ways, on two copies of its
// files:
//   KORVANE_SYNC_PAIRS_SEED=<first seed> KORVANE_SYNC_PAIRS=<count>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/io.h"
#include "replication/dump_writer.h"
#include "replication/sync.h"
#include "store/migrate.h"
#include "store/open.h"
#include "support/cli.h"
#include "support/env_number.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

const char* const kTimes[] = {"2024-01-01 00:00:00", "2024-01-01 00:00:01", "2024-01-02 00:00:00",
                              "2024-03-01 12:00:00"};
const char* const kHostNames[] = {"web", "db", "cache", "edge"};

// Makes one pair of stores from a seed.
class PairMaker {
 public:
  explicit PairMaker(unsigned seed) : random_(seed) {}

  // The shared past, then each side's own changes.
  void Make(const std::string& local, const std::string& peer) {
    std::string base = "BEGIN;";
    for (int i = 0; i < 3; ++i) base += AddHersteller();
    for (int i = 0; i < 3; ++i) base += AddHost();
    for (int i = 0; i < 4; ++i) base += AddSecret();
    for (int i = 0; i < 4; ++i) base += AddVorgang();
    // Bytes that are not UTF-8, the same on both sides.
    if (Pick(4) == 0)
      base += Update("hersteller", hersteller_, "kommentar = CAST(X'ff41' AS TEXT)");
    base += "COMMIT;";
    for (const std::string& path : {local, peer}) {
      InitStore(path);
      SqlExec(path, base);
    }
    for (const std::string& path : {local, peer}) {
      std::string changes = "BEGIN;";
      const int steps = Pick(8);
      for (int s = 0; s < steps; ++s) changes += Change();
      SqlExec(path, changes + "COMMIT;");
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string Time() {
    if (Pick(30) == 0) return "'2031-01-01 00:00:00'";  // a clock years ahead
    return std::string("'") + kTimes[Pick(4)] + "'";
  }
  std::string NewId(char kind) {
    std::string id(1, kind);
    static const char kHex[] = "0123456789abcdef";
    while (id.size() < 32) id += kHex[Pick(16)];
    return id;
  }
  // The id of a random row of the table made here, or NULL.
  std::string AnyOf(const std::vector<std::string>& ids) {
    return ids.empty() ? "NULL"
                       : "'" + ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))] + "'";
  }

  static void InitStore(const std::string& path) {
    auto db = store::Open(path, store::Mode::kWrite);
    ASSERT_TRUE(db) << db.error().message();
    ASSERT_TRUE(store::Migrate(*db, store::SchemaFiles()).status.ok());
  }

  std::string AddHersteller() {
    hersteller_.push_back(NewId('a'));
    return "INSERT INTO hersteller (id, name, erstellt_am, geaendert_am) VALUES ('" +
           hersteller_.back() + "', 'h" + std::to_string(hersteller_.size()) + "', " + Time() +
           ", " + Time() + ");";
  }
  // Names come from a short list, so that both sides may take one.
  std::string AddHost() {
    hosts_.push_back(NewId('b'));
    return "INSERT OR IGNORE INTO host (id, name, arch, os, erstellt_am, geaendert_am) VALUES ('" +
           hosts_.back() + "', '" + kHostNames[Pick(4)] + "', 'amd64', 'debian12', " + Time() +
           ", " + Time() + ");";
  }
  std::string AddSecret() {
    secrets_.push_back(NewId('c'));
    return "INSERT OR IGNORE INTO secret_ref (id, host_id, dienst, name, speicher, erstellt_am,"
           " geaendert_am) VALUES ('" +
           secrets_.back() + "', " + AnyOf(hosts_) + ", 'postgres', '" +
           (Pick(2) ? "app" : "root") + "', 'vault', " + Time() + ", " + Time() + ");";
  }
  std::string AddVorgang() {
    vorgaenge_.push_back(NewId('d'));
    std::string sql =
        "INSERT INTO vorgang (id, typ, dienst, admin, status, host_id, erstellt_am, geaendert_am)"
        " VALUES ('" +
        vorgaenge_.back() + "', 'install', 'nginx', 'jo', '" + (Pick(2) ? "erfolg" : "laufend") +
        "', " + AnyOf(hosts_) + ", " + Time() + ", " + Time() + ");";
    for (int n = 1; n <= 2; ++n) {
      positionen_.push_back(NewId('e'));
      sql +=
          "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, status,"
          " geaendert_am) VALUES ('" +
          positionen_.back() + "', '" + vorgaenge_.back() + "', " + std::to_string(n) +
          ", 'material', 'x', '" + (Pick(2) ? "ok" : "offen") + "', " + Time() + ");";
    }
    return sql;
  }
  // An update that names its change time: equal to the old one, the
  // store's trigger stamps the current time instead.
  std::string Update(const char* table, const std::vector<std::string>& ids,
                     const std::string& set) {
    return std::string("UPDATE ") + table + " SET " + set + ", geaendert_am = " + Time() +
           " WHERE id = " + AnyOf(ids) + ";";
  }

  std::string Change() {
    switch (Pick(12)) {
      case 0: return AddHost();
      case 1: return AddSecret();
      case 2: return AddVorgang();
      case 3: return AddHersteller();
      case 4: return Update("host", hosts_, std::string("rolle = '") + (Pick(2) ? "a" : "b") + "'");
      case 5: return Update("host", hosts_, "geloescht_am = " + Time());
      case 6:
        return Update("vorgang", vorgaenge_,
                      std::string("status = '") + (Pick(2) ? "erfolg" : "laufend") + "'");
      case 7:
        return Update("vorgang_position", positionen_,
                      std::string("status = '") + (Pick(2) ? "ok" : "offen") + "'");
      case 8: return Update("secret_ref", secrets_, "geloescht_am = " + Time());
      case 9:
        return Update("hersteller", hersteller_,
                      std::string("kommentar = '") + (Pick(2) ? "x" : "y") + "'");
      case 10:
        // Values a dump gives back as others, which only the whole export
        // carries as they are: a whole real, bytes that are not UTF-8.
        if (Pick(4) != 0) return Update("vorgang_position", positionen_, "reihenfolge = 2.5");
        if (Pick(3) != 0) return Update("host", hosts_, "kommentar = 'k'");
        return Update("hersteller", hersteller_,
                      Pick(2) ? "kommentar = CAST(X'ff41' AS TEXT)" : "kommentar = 1.0");
      default:
        // A change time that the import refuses.
        if (Pick(6) != 0) return Update("host", hosts_, "kommentar = 'k'");
        return "UPDATE hersteller SET geaendert_am = 'gestern' WHERE id = " + AnyOf(hersteller_) +
               ";";
    }
  }

  std::mt19937 random_;
  std::vector<std::string> hersteller_, hosts_, secrets_, vorgaenge_, positionen_;
};

// What one sync left: its status, lines and both files' exports, with the
// folder of the files taken out.
struct Outcome {
  std::string status, out, err, local_dump, peer_dump;
  bool operator==(const Outcome&) const = default;
};

std::string WithoutFolder(std::string text, const std::string& folder) {
  for (size_t at; (at = text.find(folder)) != std::string::npos;)
    text.replace(at, folder.size(), "DIR");
  return text;
}

std::string ExportOf(const std::string& path) {
  auto db = store::Open(path, store::Mode::kWrite);
  if (!db) return "open: " + db.error().message();
  StringOutStream out;
  Status st = replication::Export(*db, out);
  return st.ok() ? out.text() : "export: " + st.message();
}

Outcome SyncIn(const std::string& folder, replication::Carry carry) {
  const std::string local = folder + "/local.db", peer = folder + "/peer.db";
  Outcome outcome;
  {
    auto db = store::Open(local, store::Mode::kWrite);
    if (!db) {
      outcome.status = "open: " + db.error().message();
      return outcome;
    }
    StringOutStream out, err;
    Status st = replication::SyncFile(*db, peer, out, err, carry);
    outcome.status = st.ok() ? "ok" : st.message();
    outcome.out = out.text();
    outcome.err = err.text();
  }
  outcome.local_dump = ExportOf(local);
  outcome.peer_dump = ExportOf(peer);
  outcome.status = WithoutFolder(outcome.status, folder);
  outcome.out = WithoutFolder(outcome.out, folder);
  outcome.err = WithoutFolder(outcome.err, folder);
  return outcome;
}

TEST(SyncPaths, CarryingOnlyDifferingRowsEndsAsCarryingEverything) {
  const unsigned first = static_cast<unsigned>(EnvNumber("KORVANE_SYNC_PAIRS_SEED", 1));
  const int pairs = EnvNumber("KORVANE_SYNC_PAIRS", 50);
  int failed = 0, carried = 0, warned = 0;
  for (int p = 0; p < pairs && !::testing::Test::HasFailure(); ++p) {
    const unsigned seed = first + static_cast<unsigned>(p);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KORVANE_SYNC_PAIRS_SEED=" +
                 std::to_string(seed) + " KORVANE_SYNC_PAIRS=1)");
    TempDir everything, differing;
    PairMaker(seed).Make(everything / "local.db", everything / "peer.db");
    for (const char* file : {"local.db", "peer.db"}) {
      std::filesystem::copy_file(everything / file, differing / file);
    }
    for (int round = 0; round < 2; ++round) {
      const Outcome whole = SyncIn(everything.path(), replication::Carry::kEverything);
      const Outcome some = SyncIn(differing.path(), replication::Carry::kDiffering);
      EXPECT_EQ(some.status, whole.status) << "round " << round;
      EXPECT_EQ(some.out, whole.out) << "round " << round;
      EXPECT_EQ(some.err, whole.err) << "round " << round;
      EXPECT_EQ(some.local_dump, whole.local_dump) << "round " << round;
      EXPECT_EQ(some.peer_dump, whole.peer_dump) << "round " << round;
      if (round > 0) continue;
      failed += whole.status != "ok";
      carried += whole.out.find("+0/~0  \u00b7  hinaus +0/~0") == std::string::npos;
      warned += !whole.err.empty();
    }
  }
  std::printf("%d pairs from seed %u: %d carried rows, %d failed, %d warned\n", pairs, first,
              carried, failed, warned);
  // The pairs must reach every kind of outcome, or the comparison proves
  // little.
  EXPECT_GT(carried, pairs / 2);
  EXPECT_GT(failed, 0);
  EXPECT_GT(warned, 0);
}

}  // namespace
}  // namespace korvane::test
