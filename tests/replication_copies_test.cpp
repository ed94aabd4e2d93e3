// Copies that always end up equal: random histories on two and three copies
// of a store, with changes in the same second on several copies, names
// retired and re-added, variables, memberships and group variables set and
// retired, and syncs in random directions. After a final round
// of syncs every copy's export is the same text, and a further sync moves
// nothing either way. Runs the commands in this process on store files, so
// that thousands of histories take minutes:
//   KORVANE_COPIES_SEED=<first seed> KORVANE_COPIES_HISTORIES=<count>
// Each change made in a round is stamped with the round's time (a second of
// its own), so that changes on several copies in one round tie.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/io.h"
#include "inventory/inventory.h"
#include "journal/journal.h"
#include "replication/dump_writer.h"
#include "replication/sync.h"
#include "store/migrate.h"
#include "store/open.h"
#include "support/env_number.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

constexpr const char* kTables[] = {
    "hersteller",       "host",          "secret_ref",  "vorgang",
    "vorgang_position", "host_variable", "host_gruppe", "gruppe_variable"};
const char* const kHosts[] = {"web-01", "web-02", "db 01"};
const char* const kSecrets[] = {"app", "root"};
const char* const kHersteller[] = {"Acme", "Nordwerk"};
const char* const kKeys[] = {"ansible_user", "ansible_port"};
const char* const kGroups[] = {"web", "db"};

struct Copy {
  std::string path;
  store::Db db;
};

class History {
 public:
  History(unsigned seed, int copies) : random_(seed) {
    for (int c = 0; c < copies; ++c) {
      std::string path = dir_ / ("copy" + std::to_string(c) + ".db");
      auto db = store::Open(path, store::Mode::kWrite);
      EXPECT_TRUE(db) << db.error().message();
      EXPECT_TRUE(store::Migrate(*db, store::SchemaFiles()).status.ok());
      copies_.push_back({path, std::move(*db)});
    }
  }

  // Random rounds of changes and syncs.
  void Play(int rounds) {
    for (round_ = 1; round_ <= rounds && !::testing::Test::HasFailure(); ++round_) {
      const int steps = Pick(4) + 1;
      for (int s = 0; s < steps; ++s) {
        if (Pick(5) == 0) {
          Sync(Pick(Size()), Pick(Size()));
        } else {
          Change(Pick(Size()));
        }
      }
    }
  }

  // Syncs every copy with the first, twice over, so that all hold the same.
  void SyncAll() {
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 1; c < Size(); ++c) Sync(0, c);
    }
  }

  void ExpectEqual() {
    const std::string first = Export(0);
    for (int c = 1; c < Size(); ++c) EXPECT_EQ(Export(c), first) << "copy " << c;
    for (int a = 0; a < Size(); ++a) {
      for (int b = 0; b < Size(); ++b) {
        if (a == b) continue;
        StringOutStream out, err;
        Status st = replication::SyncFile(copies_[a].db, copies_[b].path, out, err);
        EXPECT_TRUE(st.ok()) << st.message();
        EXPECT_EQ(out.text(),
                  "Sync mit " + copies_[b].path + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");
      }
    }
  }

  int conflicts() const { return conflicts_; }
  int ties() const { return ties_; }

 private:
  int Size() const { return static_cast<int>(copies_.size()); }
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <size_t N>
  const char* PickOf(const char* const (&words)[N]) {
    return words[Pick(static_cast<int>(N))];
  }

  // The round's time: a second of its own, the same on every copy.
  std::string RoundTime() const {
    char time[32];
    std::snprintf(time, sizeof time, "2020-01-01 %02d:%02d:%02d", round_ / 3600, round_ / 60 % 60,
                  round_ % 60);
    return time;
  }

  // Gives every row that the last command changed (stamped with today's
  // clock) the round's time instead.
  void Stamp(Copy& copy) {
    const std::string t = RoundTime();
    for (const char* table : kTables) {
      // The tables a store holds only once a command needed them.
      auto held = copy.db.Prepare("SELECT 1 FROM sqlite_master WHERE name = ?", {table});
      if (!held || !held->Step().value_or(false)) continue;
      const std::string sql = std::string("UPDATE ") + table + " SET geaendert_am = '" + t +
                              "', geloescht_am = CASE WHEN geloescht_am > '2021' THEN '" + t +
                              "' ELSE geloescht_am END WHERE geaendert_am > '2021'";
      Status st = copy.db.Exec(sql);
      EXPECT_TRUE(st.ok()) << st.message();
    }
  }

  // Runs one command line as the entry would; refusals (a name taken, a
  // gate closed) are part of the game.
  Status Run(Copy& copy, std::vector<std::string> words, const std::string& input = "") {
    StringInStream in(input);
    StringOutStream out, err;
    const cli::Config config;
    for (cli::CommandTable table : {inventory::Commands(), journal::Commands()}) {
      if (const cli::Command* command = cli::FindWord(table, words[0])) {
        cli::Context context{config, cli::Words(words).subspan(1), in, out, err, &copy.db};
        Status st = cli::RunCommand(*command, context);
        Stamp(copy);
        return st;
      }
    }
    return Status::Error("no command " + words[0]);
  }

  std::vector<std::string> LiveIds(Copy& copy, const char* table) {
    std::vector<std::string> ids;
    auto stmt = copy.db.Prepare(std::string("SELECT id FROM ") + table +
                                " WHERE geloescht_am IS NULL ORDER BY id");
    if (!stmt) return ids;
    while (true) {
      auto row = stmt->Step();
      if (!row || !*row) break;
      ids.emplace_back(stmt->ColumnText(0));
    }
    return ids;
  }

  void Change(int c) {
    Copy& copy = copies_[c];
    const std::string host = PickOf(kHosts);
    switch (Pick(13)) {
      case 0: (void)Run(copy, {"host", "add", host, "amd64", "debian12"}); break;
      case 1: (void)Run(copy, {"host", "set", host, "rolle", Pick(2) ? "alpha" : "beta"}); break;
      case 2: (void)Run(copy, {"host", "set", host, "kommentar", std::to_string(Pick(3))}); break;
      case 3: (void)Run(copy, {"host", "rm", host}); break;
      case 4:
        (void)Run(copy, {"secret", "add", host, "postgres", PickOf(kSecrets), "vault"});
        break;
      case 5: (void)Run(copy, {"secret", "rm", host, "postgres", PickOf(kSecrets)}); break;
      case 6: {
        const std::string name = PickOf(kHersteller);
        if (Pick(2) != 0) {
          (void)Run(copy, {"hersteller", "add", name});
        } else {
          (void)Run(copy, {"hersteller", "set", name, "kommentar", Pick(2) ? "a" : "b"});
        }
        break;
      }
      case 7:
        (void)Run(copy, {"vorgang", "add"},
                  R"({"typ": "install", "dienst": "nginx", "admin": "jo", "host": ")" + host +
                      R"(", "positionen": [{"art": "material", "inhalt": "eins"},)"
                      R"({"art": "dienstleistung", "inhalt": "zwei"}]})");
        break;
      case 10:
        // An empty value retires the variable.
        (void)Run(copy,
                  {"host", "var", host,
                   std::string(PickOf(kKeys)) + "=" + (Pick(3) ? std::to_string(Pick(2)) : "")});
        break;
      case 11:
        (void)Run(copy,
                  {"host", "gruppe", host, (Pick(2) ? "+" : "-") + std::string(PickOf(kGroups))});
        break;
      case 12:
        (void)Run(copy, {"gruppe", "var", PickOf(kGroups),
                         std::string("http_port=") + (Pick(2) ? "80" : "")});
        break;
      default: {
        auto ids = LiveIds(copy, "vorgang");
        if (ids.empty()) break;
        const std::string id = ids[static_cast<size_t>(Pick(static_cast<int>(ids.size())))];
        if (Pick(3) == 0) {
          (void)Run(copy, {"vorgang", "status", id, Pick(2) ? "erfolg" : "laufend"});
        } else {
          (void)Run(copy,
                    {"vorgang", "position", id, Pick(2) ? "1" : "2", Pick(2) ? "ok" : "offen"});
        }
      }
    }
  }

  // Syncs copy `local` with copy `peer`. Two live rows of one name are a
  // conflict the admin resolves as the message says: retire the local one,
  // then sync again.
  void Sync(int local, int peer) {
    if (local == peer) return;
    ties_ += Ties(Export(local), Export(peer));
    for (int attempt = 0; attempt < 6; ++attempt) {
      StringOutStream out, err;
      Status st = replication::SyncFile(copies_[local].db, copies_[peer].path, out, err);
      if (st.ok()) return;
      ++conflicts_;
      if (!Resolve(copies_[local], st.message())) {
        ADD_FAILURE() << "sync failed: " << st.message();
        return;
      }
    }
    ADD_FAILURE() << "the conflict stays after retiring the local rows";
  }

  // Follows the conflict message on the local copy.
  bool Resolve(Copy& copy, const std::string& message) {
    auto quoted = [&](size_t from) {
      size_t open = message.find('"', from);
      size_t close = message.find('"', open + 1);
      return std::pair(message.substr(open + 1, close - open - 1), close + 1);
    };
    if (message.starts_with("host: ")) {
      return Run(copy, {"host", "rm", quoted(0).first}).ok();
    }
    if (message.starts_with("secret_ref: ")) {
      auto [key, after] = quoted(0);
      std::string host = quoted(after).first;
      size_t slash = key.find('/');
      return Run(copy, {"secret", "rm", host, key.substr(0, slash), key.substr(slash + 1)}).ok();
    }
    return false;
  }

  // Rows of one id that two dumps hold in different copies with the same
  // change time: what the tie rule decides.
  static int Ties(const std::string& a, const std::string& b) {
    rapidjson::Document da, db;
    da.Parse(a.c_str());
    db.Parse(b.c_str());
    std::map<std::string, const rapidjson::Value*> rows;
    for (const auto& table : da["tables"].GetObject()) {
      for (const auto& row : table.value.GetArray()) {
        rows[std::string(table.name.GetString()) + "/" + row["id"].GetString()] = &row;
      }
    }
    int ties = 0;
    for (const auto& table : db["tables"].GetObject()) {
      for (const auto& row : table.value.GetArray()) {
        auto other = rows.find(std::string(table.name.GetString()) + "/" + row["id"].GetString());
        if (other == rows.end()) continue;
        const rapidjson::Value& copy = *other->second;
        if (copy["geaendert_am"] == row["geaendert_am"] && copy != row) ++ties;
      }
    }
    return ties;
  }

  std::string Export(int c) {
    StringOutStream out;
    Status st = replication::Export(copies_[c].db, out);
    EXPECT_TRUE(st.ok()) << st.message();
    return out.text();
  }

  TempDir dir_;
  std::mt19937 random_;
  std::vector<Copy> copies_;
  int round_ = 0;
  int conflicts_ = 0, ties_ = 0;
};

TEST(CopiesEndUpEqual, RandomHistoriesOnTwoAndThreeCopies) {
  const unsigned first = static_cast<unsigned>(EnvNumber("KORVANE_COPIES_SEED", 1));
  const int histories = EnvNumber("KORVANE_COPIES_HISTORIES", 24);
  int conflicts = 0, ties = 0;
  for (int h = 0; h < histories && !::testing::Test::HasFailure(); ++h) {
    const unsigned seed = first + static_cast<unsigned>(h);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KORVANE_COPIES_SEED=" +
                 std::to_string(seed) + " KORVANE_COPIES_HISTORIES=1)");
    History history(seed, 2 + static_cast<int>(seed % 2));
    history.Play(40);
    history.SyncAll();
    history.ExpectEqual();
    conflicts += history.conflicts();
    ties += history.ties();
  }
  std::printf(
      "%d histories from seed %u: %d equal-time ties met by a sync, %d conflicts resolved\n",
      histories, first, ties, conflicts);
  EXPECT_GT(ties, 0) << "no history changed one row on two copies in one second";
}

}  // namespace
}  // namespace korvane::test
