// Merges converge: two stores built from random histories (inserts, edits and
// soft-deletes with chosen change times, rows in both or in one, and names of
// hosts and secret references retired on one side and re-used there by a new
// row whose id sorts before or after the old one) are synced.
// Both then hold every id with the copy of the greater geaendert_am (of two
// different copies with equal times, the retired one, else the one whose
// first differing column in table order has the greater dump text), a
// second sync moves nothing, and syncing from either side gives the same
// stores.
// KORVANE_MERGE_SEED sets the first seed, KORVANE_MERGE_ROUNDS the histories.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "support/cli.h"
#include "support/env_number.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

// A row of a dump: its change time, its whole text, its deletion mark and
// the text of each value in table order.
struct RowCopy {
  std::string geaendert_am;
  std::string text;
  bool deleted = false;
  std::vector<std::string> values;
  bool operator==(const RowCopy&) const = default;
};
// Table name and id to the row.
using Rows = std::map<std::pair<std::string, std::string>, RowCopy>;
// Table name to its columns in table order.
using ColumnOrders = std::map<std::string, std::vector<std::string>>;

ColumnOrders ReadColumnOrders(const std::string& store) {
  ColumnOrders orders;
  for (const SqlRow& row :
       SqlQuery(store,
                "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p"
                " WHERE m.type = 'table' ORDER BY m.name, p.cid")) {
    orders[*row[0]].push_back(*row[1]);
  }
  return orders;
}

std::string JsonText(const rapidjson::Value& value) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  return text.GetString();
}

// Whether `second` wins against `first` when both carry one change time.
bool SecondWinsTie(const RowCopy& first, const RowCopy& second) {
  if (first.deleted != second.deleted) return second.deleted;
  for (size_t c = 0; c < first.values.size(); ++c) {
    if (first.values[c] != second.values[c]) return second.values[c] > first.values[c];
  }
  return false;
}

Rows ParseDump(const std::string& dump, const ColumnOrders& orders) {
  Rows rows;
  rapidjson::Document doc;
  doc.Parse(dump.c_str(), dump.size());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("tables")) {
    ADD_FAILURE() << "not a dump:\n" << dump;
    return rows;
  }
  for (const auto& table : doc["tables"].GetObject()) {
    for (const auto& row : table.value.GetArray()) {
      RowCopy copy{
          row["geaendert_am"].GetString(), JsonText(row), !row["geloescht_am"].IsNull(), {}};
      for (const std::string& column : orders.at(table.name.GetString())) {
        copy.values.push_back(JsonText(row[column.c_str()]));
      }
      rows[{table.name.GetString(), row["id"].GetString()}] = std::move(copy);
    }
  }
  return rows;
}

enum Place { kBoth, kOnlyA, kOnlyB };

// Builds the SQL of two random histories over shared and own rows.
class History {
 public:
  explicit History(unsigned seed) : random_(seed) {}

  void Build() {
    for (int i = 0; i < 6; ++i)
      Add("hersteller", Pick3(),
          "INSERT INTO hersteller(id,name,erstellt_am,geaendert_am) VALUES(%ID,'Hersteller "
          "%N',%T,%T)");
    // Hosts that operations and secrets point to are in both stores, so
    // every parent row is there whichever side a child comes from.
    for (int i = 0; i < 8; ++i) {
      Place place = i < 4 ? kBoth : Pick3();
      std::string id = Add("host", place,
                           "INSERT INTO host(id,name,arch,os,erstellt_am,geaendert_am) "
                           "VALUES(%ID,'host-%N','amd64','debian12',%T,%T)");
      if (place == kBoth) shared_hosts_.push_back(id);
      named_.push_back({"host", id, place, last_template_});
    }
    for (int i = 0; i < 10; ++i) {
      Place place = Pick3();
      std::string id =
          Add("vorgang", place,
              "INSERT INTO vorgang(id,typ,dienst,admin,host_id,erstellt_am,geaendert_am) "
              "VALUES(%ID,'update','dienst-%N','jo'," +
                  HostOrNull() + ",%T,%T)");
      for (int p = 0; p < 2; ++p) {
        // A line item lives where its operation lives, or in one of those stores.
        Place item = place == kBoth ? Pick3() : place;
        Add("vorgang_position", item,
            "INSERT INTO vorgang_position(id,vorgang_id,reihenfolge,art,inhalt,geaendert_am) "
            "VALUES(%ID,'" +
                id + "'," + std::to_string(p + 1) + ",'material','Inhalt %N',%T)");
      }
    }
    for (int i = 0; i < 6; ++i) {
      Place place = Pick3();
      std::string id =
          Add("secret_ref", place,
              "INSERT INTO secret_ref(id,host_id,dienst,name,speicher,erstellt_am,geaendert_am) "
              "VALUES(%ID," +
                  HostOrNull() + ",'pg','login-%N','vault:%N',%T,%T)");
      named_.push_back({"secret_ref", id, place, last_template_});
    }
    for (std::string* sql : {&a_, &b_}) {
      std::vector<std::pair<std::string, std::string>>& rows = sql == &a_ ? rows_a_ : rows_b_;
      for (int e = 0; e < 14; ++e) Change(*sql, rows[Pick(rows.size())]);
    }
    // Each name is re-used at most once, on one side: re-used on both, or
    // twice, it would stand for two live rows, which no merge can hold.
    std::shuffle(named_.begin(), named_.end(), random_);
    for (size_t i = 0; i < 3; ++i) Reuse(named_[i]);
  }
  int reused_before() const { return reused_before_; }
  int reused_after() const { return reused_after_; }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  Place Pick3() { return static_cast<Place>(Pick(3)); }
  // Few distinct times, so equal change times on both sides are common.
  std::string Time() { return "'2025-06-01 12:00:0" + std::to_string(Pick(5)) + "'"; }
  std::string HostOrNull() {
    return Pick(4) == 0 ? "NULL" : "'" + shared_hosts_[Pick(shared_hosts_.size())] + "'";
  }

  // A row of a host or secret reference: its name can be re-used.
  struct Named {
    std::string table, id;
    Place place;
    std::string sql;  // its insert, with %ID and %T still open
  };

  std::string MakeId(unsigned prefix) {
    char id[33];
    std::snprintf(id, sizeof id, "%02x%030d", prefix, next_);
    return id;
  }

  // Inserts a row with a new id into the stores of place; returns the id.
  std::string Add(const std::string& table, Place place, std::string sql) {
    ++next_;
    Replace(sql, "%N", std::to_string(next_));
    last_template_ = sql;
    std::string id = MakeId(static_cast<unsigned>(table.size()));
    Insert(table, place, sql, id, Time());
    return id;
  }

  void Insert(const std::string& table, Place place, std::string sql, const std::string& id,
              const std::string& time) {
    Replace(sql, "%ID", "'" + id + "'");
    Replace(sql, "%T", time);
    if (place != kOnlyB) {
      a_ += sql + ";\n";
      rows_a_.emplace_back(table, id);
    }
    if (place != kOnlyA) {
      b_ += sql + ";\n";
      rows_b_.emplace_back(table, id);
    }
  }

  // On one side that has the row: retires it and adds a row of the same
  // name whose id sorts before or after it, both later than every other
  // change (the trigger's current time included), so the retirement wins
  // over any copy on the other side.
  void Reuse(const Named& named) {
    const std::string late = "'2099-01-01 00:00:00'";
    Place side = named.place != kBoth ? named.place : (Pick(2) ? kOnlyA : kOnlyB);
    (side == kOnlyA ? a_ : b_) += "UPDATE " + named.table + " SET geloescht_am = " + late +
                                  ", geaendert_am = " + late + " WHERE id = '" + named.id + "';\n";
    ++next_;
    const bool before = Pick(2) == 0;
    (before ? reused_before_ : reused_after_) += 1;
    Insert(named.table, side, named.sql, MakeId(before ? 0x00 : 0xfe), late);
  }

  // An edit or a soft-delete with a chosen change time. An edit whose time
  // equals the stored one gets the current time from the schema's trigger.
  void Change(std::string& sql, const std::pair<std::string, std::string>& row) {
    const auto& [table, id] = row;
    std::string time = Time();
    std::string set;
    if (Pick(4) == 0) {
      set = "geloescht_am = " + time;
    } else if (table == "vorgang_position") {
      set = "inhalt = 'geaendert " + std::to_string(Pick(1000)) + "'";
    } else if (table == "vorgang") {
      set = "status = '" + std::string(Pick(2) ? "erfolg" : "fehler") + "'";
    } else {
      set = "kommentar = 'Notiz " + std::to_string(Pick(1000)) + "'";
    }
    sql += "UPDATE " + table + " SET " + set + ", geaendert_am = " + time + " WHERE id = '" + id +
           "';\n";
  }

  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (size_t pos; (pos = text.find(from)) != std::string::npos;)
      text.replace(pos, from.size(), to);
  }

  std::mt19937 random_;
  int next_ = 0;
  std::string a_, b_;
  std::vector<std::pair<std::string, std::string>> rows_a_, rows_b_;
  std::vector<std::string> shared_hosts_;
  std::vector<Named> named_;
  std::string last_template_;
  int reused_before_ = 0, reused_after_ = 0;
};

struct Expected {
  Rows a, b;
  int inward_inserted = 0, inward_updated = 0, outward_inserted = 0, outward_updated = 0;
  int ties = 0;                             // copies with equal change times that differ
  int reused_before = 0, reused_after = 0;  // names re-used by an id sorting so
};

// What last-write-wins makes of the two stores.
Expected Merge(const Rows& a, const Rows& b) {
  Expected expected{a, b};
  for (const auto& [key, copy] : b) {
    auto local = a.find(key);
    if (local == a.end()) {
      expected.a[key] = copy;
      ++expected.inward_inserted;
    } else if (copy.geaendert_am > local->second.geaendert_am) {
      expected.a[key] = copy;
      ++expected.inward_updated;
    } else if (copy.geaendert_am < local->second.geaendert_am) {
      expected.b[key] = local->second;
      ++expected.outward_updated;
    } else if (copy.text != local->second.text) {
      ++expected.ties;
      if (SecondWinsTie(local->second, copy)) {
        expected.a[key] = copy;
        ++expected.inward_updated;
      } else {
        expected.b[key] = local->second;
        ++expected.outward_updated;
      }
    }
  }
  for (const auto& [key, copy] : a) {
    if (!b.contains(key)) {
      expected.b[key] = copy;
      ++expected.outward_inserted;
    }
  }
  return expected;
}

std::string SummaryLine(const std::string& peer, int in_ins, int in_upd, int out_ins, int out_upd) {
  std::ostringstream line;
  line << "Sync mit " << peer << ":  herein +" << in_ins << "/~" << in_upd << "  \u00b7  hinaus +"
       << out_ins << "/~" << out_upd << "\n";
  return line.str();
}

// The two stores of one history, and a second pair to sync the other way.
class Convergence : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.cwd = empty_.path();
    ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  }

  // A fresh migrated store in dir holding the rows of sql.
  void MakeStore(const TempDir& dir, const std::string& sql) {
    CopyStore(empty_ / "korvane.db", dir.path());
    SqlExec(dir / "korvane.db", "BEGIN;\n" + sql + "COMMIT;\n");
  }

  CliResult SyncFrom(const TempDir& local, const TempDir& peer) {
    RunOptions options;
    options.cwd = local.path();
    return RunKorvane({"sync", peer / "korvane.db"}, options);
  }

  // Returns what the history held, to show that every case was met.
  Expected CheckHistory(unsigned seed) {
    History history(seed);
    history.Build();
    TempDir a, b, a2, b2;
    MakeStore(a, history.a());
    MakeStore(b, history.b());
    CopyStore(a / "korvane.db", a2.path());
    CopyStore(b / "korvane.db", b2.path());
    const ColumnOrders orders = ReadColumnOrders(empty_ / "korvane.db");
    Expected expected =
        Merge(ParseDump(ExportStore(a.path()), orders), ParseDump(ExportStore(b.path()), orders));
    expected.reused_before = history.reused_before();
    expected.reused_after = history.reused_after();

    CliResult first = SyncFrom(a, b);
    EXPECT_EQ(first.status, 0) << first.err;
    if (first.status != 0) return expected;
    EXPECT_EQ(first.out,
              SummaryLine(b / "korvane.db", expected.inward_inserted, expected.inward_updated,
                          expected.outward_inserted, expected.outward_updated));
    const std::string dump_a = ExportStore(a.path()), dump_b = ExportStore(b.path());
    Rows merged_a = ParseDump(dump_a, orders), merged_b = ParseDump(dump_b, orders);
    for (const auto& [key, copy] : expected.a) {
      EXPECT_EQ(merged_a[key], copy) << "store A, " << key.first << " " << key.second;
    }
    for (const auto& [key, copy] : expected.b) {
      EXPECT_EQ(merged_b[key], copy) << "store B, " << key.first << " " << key.second;
    }
    EXPECT_EQ(merged_a.size(), expected.a.size());
    EXPECT_EQ(merged_b.size(), expected.b.size());

    CliResult second = SyncFrom(a, b);
    EXPECT_EQ(second.out, SummaryLine(b / "korvane.db", 0, 0, 0, 0)) << second.err;

    // The same history synced from B's side ends in the same two stores.
    CliResult reversed = SyncFrom(b2, a2);
    EXPECT_EQ(reversed.status, 0) << reversed.err;
    EXPECT_EQ(ExportStore(a2.path()), dump_a);
    EXPECT_EQ(ExportStore(b2.path()), dump_b);
    return expected;
  }

  TempDir empty_;
};

TEST_F(Convergence, RandomHistoriesMergeToTheNewestCopies) {
  const unsigned first_seed = static_cast<unsigned>(EnvNumber("KORVANE_MERGE_SEED", 1));
  const int rounds = EnvNumber("KORVANE_MERGE_ROUNDS", 12);
  Expected met;
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    unsigned seed = first_seed + static_cast<unsigned>(round);
    SCOPED_TRACE("history seed " + std::to_string(seed) + " (rerun with KORVANE_MERGE_SEED=" +
                 std::to_string(seed) + " KORVANE_MERGE_ROUNDS=1)");
    Expected e = CheckHistory(seed);
    met.inward_inserted += e.inward_inserted, met.inward_updated += e.inward_updated;
    met.outward_inserted += e.outward_inserted, met.outward_updated += e.outward_updated;
    met.ties += e.ties;
    met.reused_before += e.reused_before, met.reused_after += e.reused_after;
  }
  std::printf(
      "%d histories from seed %u: inserted %d in, %d out; updated %d in, %d out; %d equal-time "
      "ties;"
      " names re-used by an id sorting before %d, after %d\n",
      rounds, first_seed, met.inward_inserted, met.outward_inserted, met.inward_updated,
      met.outward_updated, met.ties, met.reused_before, met.reused_after);
  EXPECT_GT(met.inward_updated * met.outward_updated * met.ties, 0)
      << "the histories missed a case";
  EXPECT_GT(met.reused_before * met.reused_after, 0) << "the histories missed a re-used name";
}

}  // namespace
}  // namespace korvane::test
