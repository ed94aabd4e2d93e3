// A sync that carries only the rows its imports may write ends exactly as
// one that carries both stores' whole exports: the same files, the same
// summary, warnings and errors. Random pairs of stores that share a past
// and then went apart: rows added, changed, retired on either side, many
// in the same second (ties), names taken twice (conflicts), operations
// "erfolg" left without an "ok" item, clocks ahead, and now and then a
// value that a dump cannot carry unchanged or a change time the import
// refuses. The tables a store holds only once they were needed (host
// variables, group memberships, group variables) are held by neither
// store, by one or by both, with rows that differ. Each pair is synced
// twice both ways, on two copies of its files; then, after those syncs
// left bucket caches behind, both stores are changed again (rows added,
// changed, deleted outright, given another id, by plain SQL) and synced
// twice more:
//   KORVANE_SYNC_PAIRS_SEED=<first seed> KORVANE_SYNC_PAIRS=<count>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/io.h"
#include "replication/dump_writer.h"
#include "replication/sync.h"
#include "store/change.h"
#include "store/host_variables.h"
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

  // The shared past, then each side's own changes. Gives how many of the
  // two stores hold the needed tables.
  int Make(const std::string& local, const std::string& peer) {
    std::string base = "BEGIN;";
    for (int i = 0; i < 3; ++i) base += AddHersteller();
    for (int i = 0; i < 3; ++i) base += AddHost();
    for (int i = 0; i < 4; ++i) base += AddSecret();
    for (int i = 0; i < 4; ++i) base += AddVorgang();
    // Bytes that are not UTF-8, the same on both sides.
    if (Pick(4) == 0)
      base += Update("hersteller", hersteller_, "kommentar = CAST(X'ff41' AS TEXT)");
    base += "COMMIT;";
    // The needed tables: in the shared past, or later on either side.
    const bool shared_needed = Pick(4) == 0;
    std::string needed_rows = "BEGIN;";
    for (int i = 0; i < 3; ++i) needed_rows += AddNeededRow();
    needed_rows += "COMMIT;";
    for (const std::string& path : {local, peer}) {
      InitStore(path);
      SqlExec(path, base);
      if (shared_needed) {
        CreateNeededTables(path);
        SqlExec(path, needed_rows);
      }
    }
    int holding = 0;
    for (const std::string& path : {local, peer}) {
      bool needed = shared_needed;
      if (!needed && Pick(3) == 0) {
        CreateNeededTables(path);
        needed = true;
      }
      std::string changes = "BEGIN;";
      const int steps = Pick(8);
      for (int s = 0; s < steps; ++s) changes += needed && Pick(3) == 0 ? NeededChange() : Change();
      SqlExec(path, changes + "COMMIT;");
      holding += needed;
      needed_.push_back(needed);
    }
    return holding;
  }

  // Later changes of one side (0: local, 1: peer), as plain SQL: besides
  // those above, rows deleted outright and rows given another id.
  std::string Later(int side) {
    std::string changes = "BEGIN;";
    const int steps = Pick(6);
    for (int s = 0; s < steps; ++s) {
      switch (Pick(6)) {
        case 0: changes += "DELETE FROM secret_ref WHERE id = " + AnyOf(secrets_) + ";"; break;
        case 1:
          changes += "UPDATE hersteller SET id = '" + NewId('a') +
                     "' WHERE id = " + AnyOf(hersteller_) + ";";
          break;
        default:
          changes += needed_[static_cast<size_t>(side)] && Pick(3) == 0 ? NeededChange() : Change();
      }
    }
    return changes + "COMMIT;";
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

  static void CreateNeededTables(const std::string& path) {
    auto db = store::Open(path, store::Mode::kWrite);
    ASSERT_TRUE(db) << db.error().message();
    Status st =
        store::InWriteTransaction(*db, [&] { return store::CreateHostVariableTables(*db); });
    ASSERT_TRUE(st.ok()) << st.message();
  }

  // A row of one of the needed tables, under the id the program derives
  // from what it belongs to, so that both sides may make the same one.
  std::string AddNeededRow() {
    const std::string key = Pick(2) ? "port" : "rolle";
    const std::string group = Pick(2) ? "web" : "db";
    const std::string value = Pick(2) ? "'1'" : "'2'";
    const std::string host = AnyOf(hosts_);
    const std::string host_id = host.substr(1, host.size() - 2);
    switch (Pick(3)) {
      case 0:
        host_variables_.push_back(store::HostVariableId(host_id, key));
        return "INSERT OR IGNORE INTO host_variable (id, host_id, schluessel, wert, erstellt_am,"
               " geaendert_am) VALUES ('" +
               host_variables_.back() + "', " + host + ", '" + key + "', " + value + ", " + Time() +
               ", " + Time() + ");";
      case 1:
        host_gruppen_.push_back(store::HostGroupId(host_id, group));
        return "INSERT OR IGNORE INTO host_gruppe (id, host_id, gruppe, erstellt_am,"
               " geaendert_am) VALUES ('" +
               host_gruppen_.back() + "', " + host + ", '" + group + "', " + Time() + ", " +
               Time() + ");";
      default:
        gruppe_variablen_.push_back(store::GroupVariableId(group, key));
        return "INSERT OR IGNORE INTO gruppe_variable (id, gruppe, schluessel, wert, erstellt_am,"
               " geaendert_am) VALUES ('" +
               gruppe_variablen_.back() + "', '" + group + "', '" + key + "', " + value + ", " +
               Time() + ", " + Time() + ");";
    }
  }

  // A change on a side that holds the needed tables.
  std::string NeededChange() {
    switch (Pick(5)) {
      case 0:
        return Update("host_variable", host_variables_,
                      std::string("wert = '") + (Pick(2) ? "3" : "") + "'");
      case 1: return Update("host_gruppe", host_gruppen_, "geloescht_am = " + Time());
      case 2:
        return Update("gruppe_variable", gruppe_variablen_,
                      std::string("wert = '") + (Pick(2) ? "4" : "5") + "'");
      default: return AddNeededRow();
    }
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
  std::vector<std::string> host_variables_, host_gruppen_, gruppe_variablen_;
  std::vector<bool> needed_;  // per side, whether it holds the needed tables
};

// Whether the store keeps bucket sums for the next sync.
bool KeepsBuckets(const std::string& path) {
  auto db = store::Open(path, store::Mode::kWrite);
  if (!db) return false;
  auto found = db->Prepare("SELECT count(*) FROM sqlite_master WHERE name = 'sync_bucket'");
  return found && found->Step().value_or(false) && found->ColumnInt64(0) == 1;
}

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
  int failed = 0, carried = 0, warned = 0, cached = 0;
  int holding_needed[3] = {0, 0, 0};  // pairs where 0, 1 or 2 stores hold the needed tables
  for (int p = 0; p < pairs && !::testing::Test::HasFailure(); ++p) {
    const unsigned seed = first + static_cast<unsigned>(p);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KORVANE_SYNC_PAIRS_SEED=" +
                 std::to_string(seed) + " KORVANE_SYNC_PAIRS=1)");
    TempDir everything, differing;
    PairMaker maker(seed);
    ++holding_needed[maker.Make(everything / "local.db", everything / "peer.db")];
    for (const char* file : {"local.db", "peer.db"}) {
      std::filesystem::copy_file(everything / file, differing / file);
    }
    for (int round = 0; round < 4; ++round) {
      if (round == 2) {
        cached += KeepsBuckets(differing / "local.db");
        // Made once and copied, as the store's trigger stamps the time of
        // day on an update that keeps the change time.
        for (int side = 0; side < 2; ++side) {
          const char* file = side == 0 ? "local.db" : "peer.db";
          SqlExec(differing / file, maker.Later(side));
          std::filesystem::copy_file(differing / file, everything / file,
                                     std::filesystem::copy_options::overwrite_existing);
        }
      }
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
  std::printf(
      "%d pairs from seed %u: %d carried rows, %d failed, %d warned, %d kept buckets;"
      " needed tables in neither/one/both: %d/%d/%d\n",
      pairs, first, carried, failed, warned, cached, holding_needed[0], holding_needed[1],
      holding_needed[2]);
  // The pairs must reach every kind of outcome, or the comparison proves
  // little.
  EXPECT_GT(carried, pairs / 2);
  EXPECT_GT(failed, 0);
  EXPECT_GT(warned, 0);
  EXPECT_GT(cached, pairs / 2);
  for (int holding : holding_needed) EXPECT_GT(holding, 0);
}

}  // namespace
}  // namespace korvane::test
