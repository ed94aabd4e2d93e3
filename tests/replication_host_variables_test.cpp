// Host variables, memberships and group variables across copies: a store
// that never held one stays as it was, in its file and in its dump; a dump
// with them brings their tables into a store without them; copies that
// change different variables and memberships of one host keep every
// change; a retired host takes its variables and memberships with it.
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

constexpr const char* kNewTablesQuery =
    "SELECT count(*) FROM sqlite_master WHERE name IN"
    " ('host_variable', 'host_gruppe', 'gruppe_variable')";

class HostVariableCopies : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12", "web"}).status, 0);
  }

  CliResult RunOn(const std::string& path, std::vector<std::string> args,
                  const std::string& input = "") {
    RunOptions options;
    options.cwd = dir_.path();
    options.input = input;
    options.env = {{"KORVANE_DB", path}};
    return RunKorvane(args, options);
  }
};

// Every reading word, and writes that are refused, leave the store and its
// dump as they were.
TEST_F(HostVariableCopies, ReadsAndRefusalsLeaveAStoreWithoutTheNewTables) {
  const std::string before = Run({"export"}).out;
  const std::vector<std::vector<std::string>> words = {
      {"host", "var", "web-01"},
      {"host", "gruppe", "web-01"},
      {"gruppen"},
      {"gruppe", "var", "web"},
      {"host", "show", "web-01"},
      {"host", "show", "web-01", "--json"},
      {"hosts", "--json"},
      {"hosts", "gruppe=web"},
      {"hosts", "var.ansible_user=x"},
      {"ansible", "--list"},
      {"ansible", "--host", "web-01"},
      {"ssh-config"},
      {"host", "var", "web-01", "1x=a"},
      {"host", "var", "web-99", "a=b"},
      {"host", "gruppe", "web-01", "+all"},
      {"gruppe", "var", "web", "for=1"},
  };
  for (const std::vector<std::string>& w : words) {
    SCOPED_TRACE(::testing::PrintToString(w));
    (void)Run(w);
    EXPECT_EQ(SqlValue(db(), kNewTablesQuery), "0");
  }
  EXPECT_EQ(Run({"export"}).out, before);
  ASSERT_EQ(Run({"host", "rm", "web-01"}).status, 0);
  EXPECT_EQ(SqlValue(db(), kNewTablesQuery), "0");
}

TEST_F(HostVariableCopies, ADumpWithTheTablesFillsAStoreWithoutThem) {
  ASSERT_EQ(Run({"host", "var", "web-01", "ansible_user=deploy", "ansible_port=2222"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web", "+db", "-db"}).status, 0);
  ASSERT_EQ(Run({"gruppe", "var", "web", "http_port=80"}).status, 0);
  const std::string dump = Run({"export"}).out;

  const std::string old = dir_ / "old.db";
  ASSERT_EQ(RunOn(old, {"init"}).status, 0);
  ASSERT_EQ(SqlValue(old, kNewTablesQuery), "0");
  CliResult imported = RunOn(old, {"import"}, dump);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "import: +6 eingefuegt, ~0 aktualisiert\n");
  EXPECT_EQ(SqlValue(old, kNewTablesQuery), "3");
  EXPECT_EQ(RunOn(old, {"export"}).out, dump);
  EXPECT_EQ(RunOn(old, {"host", "var", "web-01"}).out,
            "SCHLUESSEL    WERT\nansible_port  2222\nansible_user  deploy\n");

  // A dump without them leaves a store without them.
  const std::string plain = dir_ / "plain.db";
  ASSERT_EQ(RunOn(plain, {"init"}).status, 0);
  const std::string old_dump = RunOn(plain, {"export"}).out;
  ASSERT_EQ(RunOn(plain, {"import"}, old_dump).status, 0);
  EXPECT_EQ(SqlValue(plain, kNewTablesQuery), "0");
  // An empty list of one of them is a table the store then holds.
  ASSERT_EQ(RunOn(plain, {"import"}, DumpText(R"("host_gruppe": [])")).status, 0);
  EXPECT_EQ(SqlValue(plain, kNewTablesQuery), "3");
}

// Three copies change different variables and memberships of one host
// between syncs, and two the same variable alike: after the syncs every
// copy holds every change, the same variable as one row.
TEST_F(HostVariableCopies, ThreeCopiesKeepEveryChange) {
  const std::string b = dir_ / "b.db", c = dir_ / "c.db";
  ASSERT_EQ(Run({"sync", b}).status, 0);
  ASSERT_EQ(Run({"sync", c}).status, 0);
  ASSERT_EQ(Run({"host", "var", "web-01", "ansible_user=deploy", "rack=R3"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web"}).status, 0);
  ASSERT_EQ(RunOn(b, {"host", "var", "web-01", "ansible_port=2222", "rack=R3"}).status, 0);
  ASSERT_EQ(RunOn(b, {"host", "gruppe", "web-01", "+db"}).status, 0);
  ASSERT_EQ(RunOn(c, {"host", "gruppe", "web-01", "+mail"}).status, 0);
  ASSERT_EQ(RunOn(c, {"gruppe", "var", "mail", "smtp=25"}).status, 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(Run({"sync", b}).status, 0);
    ASSERT_EQ(Run({"sync", c}).status, 0);
  }
  const std::string dump = Run({"export"}).out;
  for (const std::string& path : {b, c}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunOn(path, {"export"}).out, dump);
    EXPECT_EQ(RunOn(path, {"host", "var", "web-01"}).out,
              "SCHLUESSEL    WERT\n"
              "ansible_port  2222\n"
              "ansible_user  deploy\n"
              "rack          R3\n");
    EXPECT_EQ(RunOn(path, {"host", "gruppe", "web-01"}).out, "GRUPPE\ndb\nmail\nweb\n");
    EXPECT_EQ(RunOn(path, {"gruppen"}).out,
              "GRUPPE  HOSTS  VARIABLEN\ndb      1      0\nmail    1      1\nweb     1      0\n");
  }
  EXPECT_EQ(SqlValue(db(), "SELECT count(*) FROM host_variable WHERE schluessel = 'rack'"), "1");
}

// host rm marks the host, its variables and memberships with one change
// time; a host of the same name added later starts without them.
TEST_F(HostVariableCopies, RetiringAHostRetiresItsVariablesAndGroups) {
  ASSERT_EQ(Run({"host", "var", "web-01", "ansible_user=deploy", "rack=R3", "rack="}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web"}).status, 0);
  CliResult rm = Run({"host", "rm", "web-01"});
  ASSERT_EQ(rm.status, 0) << rm.err;
  EXPECT_EQ(rm.out.find('\n'), rm.out.size() - 1) << rm.out;  // the host's line alone
  EXPECT_EQ(SqlText(db(),
                    "SELECT count(*), count(DISTINCT geloescht_am), count(geloescht_am)"
                    " FROM (SELECT geloescht_am FROM host UNION ALL"
                    " SELECT geloescht_am FROM host_variable WHERE schluessel <> 'rack'"
                    " UNION ALL SELECT geloescht_am FROM host_gruppe)"),
            "3|1|3|\n");
  ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12"}).status, 0);
  EXPECT_EQ(Run({"host", "var", "web-01"}).out, "SCHLUESSEL  WERT\n(keine Variablen)\n");
  EXPECT_EQ(Run({"gruppen"}).out, "GRUPPE  HOSTS  VARIABLEN\n(keine Gruppen)\n");
}

// A row whose id is not the one derived from what it belongs to could be a
// second live row of one variable: the dump is refused whole.
TEST_F(HostVariableCopies, ARowWithAnotherIdIsRefused) {
  ASSERT_EQ(Run({"host", "var", "web-01", "ansible_user=deploy"}).status, 0);
  std::string dump = Run({"export"}).out;
  const std::string id = *SqlValue(db(), "SELECT id FROM host_variable");
  const std::string other = std::string(32, 'f');
  dump.replace(dump.find(id), id.size(), other);
  dump.replace(dump.find("\"deploy\""), 8, "\"root\"");
  const std::string before = Run({"export"}).out;
  CliResult r = Run({"import"}, dump);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: host_variable: datensatz \"" + other +
                       "\": id ist nicht die aus host_id und schluessel abgeleitete\n");
  EXPECT_EQ(Run({"export"}).out, before);
}

}  // namespace
}  // namespace korvane::test
