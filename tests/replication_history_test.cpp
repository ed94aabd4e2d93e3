// Merges of real histories: two copies of a store that were synced, then
// changed each on its own (names retired and re-used, rows edited on one side
// while retired on the other, the same name added twice), synced again. The
// outcome must not depend on the order of rows in a dump or on the side the
// sync runs from; a result that would hold two live rows of one name fails,
// names both rows and changes nothing. Also: the pipe recipe for copies on
// two machines.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

// Ids are chosen by digit (Id('1')): "1..." sorts before "5...", which sorts before "9...".
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Host(char id, const std::string& name, const std::string& time) {
  return "INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am) VALUES (" + Quoted(Id(id)) +
         "," + Quoted(name) + ",'amd64','debian12'," + Quoted(time) + "," + Quoted(time) + ");\n";
}
// A secret reference of host 5... (which every case below has).
std::string Secret(char id, const std::string& name, const std::string& time) {
  return "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,erstellt_am,geaendert_am) VALUES "
         "(" +
         Quoted(Id(id)) + "," + Quoted(Id('5')) + ",'postgres'," + Quoted(name) + ",'vault:x'," +
         Quoted(time) + "," + Quoted(time) + ");\n";
}
std::string Verkaeufer(char id, const std::string& name, const std::string& created) {
  return "INSERT INTO verkaeufer (id,name,erstellt_am,geaendert_am) VALUES (" + Quoted(Id(id)) +
         "," + Quoted(name) + "," + Quoted(created) + "," + Quoted(created) + ");\n";
}
std::string Retire(const std::string& table, char id, const std::string& time) {
  return "UPDATE " + table + " SET geloescht_am=" + Quoted(time) +
         ", geaendert_am=" + Quoted(time) + " WHERE id=" + Quoted(Id(id)) + ";\n";
}
std::string Edit(const std::string& table, char id, const std::string& time) {
  return "UPDATE " + table + " SET kommentar='bearbeitet', geaendert_am=" + Quoted(time) +
         " WHERE id=" + Quoted(Id(id)) + ";\n";
}

const std::string kT0 = "2025-01-01 10:00:00", kT1 = "2025-01-02 10:00:00",
                  kT2 = "2025-01-03 10:00:00";
const std::string kHostWeb01 = Host('5', "web-01", kT0);

// text with each placeholder replaced by its value.
std::string Placed(std::string text,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  for (const auto& [placeholder, value] : values) {
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

std::string Remedy(const std::string& command) {
  return "; einen stilllegen (korvane " + command + " rm ...) und erneut synchronisieren\n";
}

struct HistoryCase {
  const char* what;
  std::string shared;  // both copies, synced before the rest
  std::string a, b;    // then on each copy alone
  // A successful merge: a query and what it gives on both copies afterwards.
  std::string query, rows;
  // A failing merge: standard error of "sync" run on B with A as the peer.
  std::string error;
  // The seller name that vorgang add resolves on both copies afterwards, and
  // the id it must pick on each.
  std::string seller{}, seller_id{};
};

class MergeHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options{a_.path(), "", {}};
    ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  }
  static std::string Store(const TempDir& dir) { return dir / "korvane.db"; }
  static CliResult Sync(const TempDir& local, const TempDir& peer) {
    return RunKorvane({"sync", Store(peer)}, RunOptions{local.path(), "", {}});
  }
  // The seller id that booking an operation with seller resolves to.
  static std::string BookedSeller(const TempDir& dir, const std::string& seller) {
    CliResult r = RunKorvane(
        {"vorgang", "add"},
        RunOptions{dir.path(),
                   R"({"typ":"rechnung","dienst":"d","admin":"jo","verkaeufer":")" + seller + "\"}",
                   {}});
    EXPECT_EQ(r.status, 0) << r.err;
    return SqlValue(Store(dir), "SELECT verkaeufer_id FROM vorgang").value_or("?");
  }

  TempDir a_, b_;
};

std::vector<HistoryCase> Histories() {
  return {
      {"retired host, its name re-used by an id sorting before", kHostWeb01,
       Retire("host", '5', kT1) + Host('1', "web-01", kT1), "",
       "SELECT id, name, geloescht_am IS NULL FROM host ORDER BY id",
       Id('1') + "|web-01|1|\n" + Id('5') + "|web-01|0|\n", ""},
      {"retired host, its name re-used by an id sorting after", kHostWeb01,
       Retire("host", '5', kT1) + Host('9', "web-01", kT1), "",
       "SELECT id, name, geloescht_am IS NULL FROM host ORDER BY id",
       Id('5') + "|web-01|0|\n" + Id('9') + "|web-01|1|\n", ""},
      {"two names re-used in one dump, one new id sorting before its old one, one after",
       kHostWeb01 + Host('7', "db-01", kT0),
       Retire("host", '5', kT1) + Host('1', "web-01", kT1) + Retire("host", '7', kT1) +
           Host('9', "db-01", kT1),
       "", "SELECT id, name, geloescht_am IS NULL FROM host ORDER BY id",
       Id('1') + "|web-01|1|\n" + Id('5') + "|web-01|0|\n" + Id('7') + "|db-01|0|\n" + Id('9') +
           "|db-01|1|\n",
       ""},
      {"retired on one side after the other side edited it", kHostWeb01,
       Retire("host", '5', kT2) + Host('1', "web-01", kT2), Edit("host", '5', kT1),
       "SELECT id, kommentar, geloescht_am IS NULL FROM host ORDER BY id",
       Id('1') + "|NULL|1|\n" + Id('5') + "|NULL|0|\n", ""},
      {"two hosts swap their names on one side", kHostWeb01 + Host('7', "db-01", kT0),
       "UPDATE host SET name='tmp', geaendert_am=" + Quoted(kT1) + " WHERE id=" + Quoted(Id('5')) +
           ";\nUPDATE host SET name='web-01', geaendert_am=" + Quoted(kT1) + " WHERE id=" +
           Quoted(Id('7')) + ";\nUPDATE host SET name='db-01', geaendert_am=" + Quoted(kT2) +
           " WHERE id=" + Quoted(Id('5')) + ";\n",
       "", "SELECT id, name, geloescht_am IS NULL FROM host ORDER BY id",
       Id('5') + "|db-01|1|\n" + Id('7') + "|web-01|1|\n", ""},
      {"edited on one side after the other side retired it and re-used the name", kHostWeb01,
       Retire("host", '5', kT1) + Host('1', "web-01", kT1), Edit("host", '5', kT2), "", "",
       "fehler: host: \"web-01\" ist zweimal lebend: " + ShortId('5') + " ({local}) und " +
           ShortId('1') + " ({peer})" + Remedy("host")},
      {"the same name added on both sides", "", Host('1', "web-03", kT1), Host('2', "web-03", kT1),
       "", "",
       "fehler: host: \"web-03\" ist zweimal lebend: " + ShortId('2') + " ({local}) und " +
           ShortId('1') + " ({peer})" + Remedy("host")},
      {"secret reference retired and re-added", kHostWeb01 + Secret('4', "login", kT0),
       Retire("secret_ref", '4', kT1) + Secret('2', "login", kT1), "",
       "SELECT id, geloescht_am IS NULL FROM secret_ref ORDER BY id",
       Id('2') + "|1|\n" + Id('4') + "|0|\n", ""},
      {"the same secret reference added on both sides", kHostWeb01, Secret('2', "login", kT1),
       Secret('3', "login", kT1), "", "",
       "fehler: secret_ref: \"postgres/login\" auf host \"web-01\" ist zweimal lebend: " +
           ShortId('3') + " ({local}) und " + ShortId('2') + " ({peer})" + Remedy("secret")},
      {"two sellers of one name, the later created stored first on one side", "",
       Verkaeufer('9', "Nordhandel", kT0), Verkaeufer('1', "Nordhandel", kT1),
       "SELECT count(*) FROM verkaeufer", "2|\n", "", "Nordhandel", Id('9')},
      {"two sellers of one name created at the same time: the smaller id wins", "",
       Verkaeufer('9', "Nordhandel", kT0), Verkaeufer('1', "Nordhandel", kT0),
       "SELECT count(*) FROM verkaeufer", "2|\n", "", "Nordhandel", Id('1')},
      {"a change time that is no time", "",
       "INSERT INTO hersteller (id,name,erstellt_am,geaendert_am) VALUES (" + Quoted(Id('6')) +
           ",'Supermicro'," + Quoted(kT0) + ",'gestern');\n",
       "", "", "",
       "fehler: hersteller: datensatz \"" + Id('6') +
           "\": geaendert_am \"gestern\" ist keine Zeit (YYYY-MM-DD HH:MM:SS)\n"},
  };
}

class MergeHistoryCase : public MergeHistory, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(MergeHistoryCase, MergesAlikeFromEitherSide) {
  const HistoryCase& c = GetParam();
  TempDir a, b;
  for (const TempDir* dir : {&a, &b}) {
    CopyStore(Store(a_), dir->path());
    SqlExec(Store(*dir), c.shared);
  }
  SqlExec(Store(a), c.a);
  SqlExec(Store(b), c.b);
  // The same two stores, to be synced from A's side.
  TempDir a2, b2;
  CopyStore(Store(a), a2.path());
  CopyStore(Store(b), b2.path());
  const std::string a_before = ExportStore(a.path()), b_before = ExportStore(b.path());

  CliResult r = Sync(b, a);
  CliResult reversed = Sync(a2, b2);
  if (!c.error.empty()) {
    // A conflict in a sync names the local store's row first, each by its file.
    ExpectRefused(r, Placed(c.error, {{"{local}", Store(b)}, {"{peer}", Store(a)}}));
    EXPECT_EQ(reversed.status, 1) << reversed.out;
    EXPECT_EQ(ExportStore(a.path()), a_before);
    EXPECT_EQ(ExportStore(b.path()), b_before);
    return;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(reversed.status, 0) << reversed.err;
  if (r.status != 0 || reversed.status != 0) return;
  const std::string merged = ExportStore(a.path());
  EXPECT_EQ(ExportStore(b.path()), merged);
  EXPECT_EQ(ExportStore(a2.path()), merged);
  EXPECT_EQ(ExportStore(b2.path()), merged);
  EXPECT_EQ(Sync(b, a).out, "Sync mit " + Store(a) + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");
  EXPECT_EQ(Sync(a, b).out, "Sync mit " + Store(b) + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");
  EXPECT_EQ(SqlText(Store(a), c.query), c.rows);
  EXPECT_EQ(SqlText(Store(b), c.query), c.rows);
  if (!c.seller.empty()) {
    EXPECT_EQ(BookedSeller(a, c.seller), c.seller_id);
    EXPECT_EQ(BookedSeller(b, c.seller), c.seller_id);
  }
}

INSTANTIATE_TEST_SUITE_P(Histories, MergeHistoryCase, ::testing::ValuesIn(Histories()),
                         NameFromWhat());

// Two laptops each add web-03; the sync fails naming both rows; retiring
// the local one with "host rm" lets the next sync bring both to one state.
TEST_F(MergeHistory, DoubleNameResolvedByRetiringOneCopy) {
  CopyStore(Store(a_), b_.path());
  for (const TempDir* dir : {&a_, &b_}) {
    CliResult added =
        RunKorvane({"host", "add", "web-03", "amd64", "debian12"}, RunOptions{dir->path(), "", {}});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  const std::string ours = *SqlValue(Store(a_), "SELECT id FROM host");
  const std::string theirs = *SqlValue(Store(b_), "SELECT id FROM host");
  const std::string a_before = ExportStore(a_.path()), b_before = ExportStore(b_.path());

  CliResult r = Sync(a_, b_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: host: \"web-03\" ist zweimal lebend: " + ours.substr(0, 12) + " (" +
                       Store(a_) + ") und " + theirs.substr(0, 12) + " (" + Store(b_) + ")" +
                       Remedy("host"));
  EXPECT_EQ(ExportStore(a_.path()), a_before);
  EXPECT_EQ(ExportStore(b_.path()), b_before);

  r = RunKorvane({"host", "rm", "web-03"}, RunOptions{a_.path(), "", {}});
  EXPECT_EQ(r.out, "Host entfernt: web-03 (" + ours.substr(0, 12) + ")\n") << r.err;
  r = Sync(a_, b_);
  EXPECT_EQ(r.out, "Sync mit " + Store(b_) + ":  herein +1/~0  \u00b7  hinaus +1/~0\n") << r.err;
  EXPECT_EQ(ExportStore(a_.path()), ExportStore(b_.path()));
  const std::string state =
      "SELECT id, geloescht_am IS NULL FROM host WHERE name = 'web-03' ORDER BY id";
  const std::string expected =
      ours < theirs ? ours + "|0|\n" + theirs + "|1|\n" : theirs + "|1|\n" + ours + "|0|\n";
  EXPECT_EQ(SqlText(Store(a_), state), expected);
  EXPECT_EQ(SqlText(Store(b_), state), expected);
  EXPECT_EQ(Sync(b_, a_).out, "Sync mit " + Store(a_) + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");
}

// Copies on two machines: the dump of one piped into the other, then back.
// Here both ends are local stores; across machines one side runs through ssh.
TEST_F(MergeHistory, PipeBothWaysIsATwoWayMerge) {
  CopyStore(Store(a_), b_.path());
  SqlExec(Store(a_), kHostWeb01 + Verkaeufer('9', "Nordhandel", kT0));
  SqlExec(Store(b_), Host('2', "db-01", kT0) + Verkaeufer('9', "Nordhandel", kT0) +
                         Retire("verkaeufer", '9', kT1));
  const std::string program = KORVANE_BIN;
  auto pipe = [&](const TempDir& from, const TempDir& to) {
    RunOptions options{a_.path(), "", {}, "/bin/sh"};
    return RunKorvane(
        {"-c", "KORVANE_DB='" + Store(from) + "' '" + program + "' export | KORVANE_DB='" +
                   Store(to) + "' '" + program + "' import"},
        options);
  };
  // Into A what B has, then A's merged rows back to B.
  CliResult in = pipe(b_, a_);
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out, "import: +1 eingefuegt, ~1 aktualisiert\n");
  CliResult out = pipe(a_, b_);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "import: +1 eingefuegt, ~0 aktualisiert\n");
  EXPECT_EQ(ExportStore(a_.path()), ExportStore(b_.path()));
  EXPECT_EQ(SqlValue(Store(b_), "SELECT geloescht_am FROM verkaeufer"), kT1);
  EXPECT_EQ(Sync(a_, b_).out, "Sync mit " + Store(b_) + ":  herein +0/~0  \u00b7  hinaus +0/~0\n");
}

}  // namespace
}  // namespace korvane::test
