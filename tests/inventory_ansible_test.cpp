// The Ansible inventory: groups by role, architecture and OS with Ansible's
// group-name rule, every live host in "all", the host variables; and, in
// the suite RealClients (not in the quick label), the real
// ansible-inventory reading it through the packaged script: a retired host
// is gone, a role change moves a host between groups.
#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// Each row covers a different mix of values. web-01 has only a public address and a comment with
// quotes that JSON must escape; db-01 has both addresses but no role. ci-01 has empty texts where
// edge-01 mostly has NULL, and both must count as no value. The roles of ci-01 and edge-01 hold
// characters a group name cannot keep. old-01 carries a deletion time, so it must appear nowhere.
constexpr const char* kFleet = R"sql(
INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar,geloescht_am) VALUES
 ('a1','web-01','amd64','Debian 12','web',NULL,'203.0.113.10','RAM "neu"',NULL),
 ('b2','db-01','arm64','debian12',NULL,'10.8.0.2','198.51.100.2',NULL,NULL),
 ('c3','ci-01','aarch64','debian12','ci/runner.x','','',NULL,NULL),
 ('d4','edge-01','amd64','debian12','wéb',NULL,NULL,'',NULL),
 ('e5','old-01','amd64','debian12','web','10.8.0.5',NULL,NULL,'2026-01-01 00:00:00');
)sql";

// Starts every test with a store that holds kFleet, and reads the command's answers as JSON.
class AnsibleTest : public CliTest {
 protected:
  void SetUp() override {
    // The store must exist before the rows go in, since the INSERT needs the host table.
    InitStore();
    SqlExec(db(), kFleet);
  }

  // Uses EXPECT and not ASSERT, because an ASSERT can only return from a void function. A caller
  // therefore gets a document even after a failure and must check IsObject() before reading
  // members. Parse copies the strings, so the document stays valid after the command's output is
  // gone.
  rapidjson::Document Json(const Words& args) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(r.out.c_str());
    EXPECT_FALSE(doc.HasParseError()) << r.out;
    return doc;
  }
};

// The names in a group's "hosts", joined by commas; "<none>" without the group.
std::string GroupHosts(const rapidjson::Value& doc, const char* group) {
  if (!doc.IsObject() || !doc.HasMember(group)) return "<none>";
  std::string names;
  // RapidJSON asserts on a missing member, so a group that is present must have a "hosts" list. An
  // empty list gives "", which tells a group without hosts from a missing one.
  for (const auto& name : doc[group]["hosts"].GetArray()) {
    if (!names.empty()) names += ',';
    names += name.GetString();
  }
  return names;
}

// Keeps the members in the order of the document: {"b":1,"a":2} gives "b,a". Comparing the result
// therefore also checks the order in which korvane writes its keys.
std::string Keys(const rapidjson::Value& object) {
  std::string keys;
  for (const auto& member : object.GetObject()) {
    if (!keys.empty()) keys += ',';
    keys += member.name.GetString();
  }
  return keys;
}

TEST_F(AnsibleTest, ListGroupsEveryLiveHost) {
  rapidjson::Document doc = Json({"ansible", "--list"});
  ASSERT_TRUE(doc.IsObject());
  // Characters a group name cannot hold become "_", so the role "ci/runner.x" gives
  // rolle_ci_runner_x. Letter case is kept, which leaves "Debian 12" and "debian12" as two groups,
  // with the capital first in byte order. db-01 has no role and so adds no rolle_ group.
  EXPECT_EQ(Keys(doc),
            "_meta,all,arch_aarch64,arch_amd64,arch_arm64,os_Debian_12,os_debian12,"
            "rolle_ci_runner_x,rolle_w_b,rolle_web");
  // Sorted by name: web-01 was inserted first and has the lowest id, yet comes last.
  EXPECT_EQ(GroupHosts(doc, "all"), "ci-01,db-01,edge-01,web-01");
  EXPECT_EQ(GroupHosts(doc, "rolle_web"), "web-01");  // old-01 is retired
  EXPECT_EQ(GroupHosts(doc, "arch_amd64"), "edge-01,web-01");
  EXPECT_EQ(GroupHosts(doc, "os_debian12"), "ci-01,db-01,edge-01");
  EXPECT_EQ(GroupHosts(doc, "rolle_w_b"), "edge-01");  // é is one character
  const auto& vars = doc["_meta"]["hostvars"];
  EXPECT_EQ(Keys(vars), "ci-01,db-01,edge-01,web-01");
  // There is no korvane_vpn_ip, because a NULL column yields no key.
  EXPECT_EQ(Keys(vars["web-01"]),
            "ansible_host,korvane_arch,korvane_id,korvane_kommentar,korvane_os,"
            "korvane_public_ip,korvane_rolle");
  // Without a VPN address, ansible_host falls back to the public one.
  EXPECT_STREQ(vars["web-01"]["ansible_host"].GetString(), "203.0.113.10");
  EXPECT_STREQ(vars["web-01"]["korvane_kommentar"].GetString(), "RAM \"neu\"");
  EXPECT_STREQ(vars["db-01"]["ansible_host"].GetString(), "10.8.0.2");  // VPN first
  // Empty addresses and comments are no values.
  EXPECT_EQ(Keys(vars["ci-01"]), "korvane_arch,korvane_id,korvane_os,korvane_rolle");
  // A host with no address at all gets no ansible_host either.
  EXPECT_EQ(Keys(vars["edge-01"]), "korvane_arch,korvane_id,korvane_os,korvane_rolle");
}

TEST_F(AnsibleTest, HostGivesItsVariables) {
  CliResult one = Run({"ansible", "--host", "db-01"});
  ASSERT_EQ(one.status, 0) << one.err;
  // Compared byte for byte, so indentation, key order and the final line break count too. db-01
  // has no role and no comment, and neither key appears.
  EXPECT_EQ(one.out, R"({
 "ansible_host": "10.8.0.2",
 "korvane_arch": "arm64",
 "korvane_id": "b2",
 "korvane_os": "debian12",
 "korvane_public_ip": "198.51.100.2",
 "korvane_vpn_ip": "10.8.0.2"
}
)");
  // An unknown name and a retired host get the same answer, an empty object with status 0.
  for (const char* name : {"nobody", "old-01"}) {
    CliResult none = Run({"ansible", "--host", name});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "{}\n") << name;
  }
}

TEST_F(AnsibleTest, EmptyStoreHasAnEmptyAll) {
  // Removes the rows but keeps the tables, so this is an empty store and not a missing one.
  SqlExec(db(), "DELETE FROM host");
  CliResult r = Run({"ansible", "--list"});
  // The derived groups go with their hosts, while "_meta" and "all" stay even when they are empty.
  EXPECT_EQ(r.out,
            "{\n \"_meta\": {\n  \"hostvars\": {}\n },\n \"all\": {\n  \"hosts\": []\n }\n}\n");
}

// An inventory of more than 1 MiB, which goes out in pieces, is still one
// document with every host once.
TEST_F(AnsibleTest, LargeInventoryIsOneDocument) {
  // hex(zeroblob(200)) is 400 characters, so the comments alone make 3000 * 400 = 1200000 bytes,
  // more than the 1048576 of 1 MiB.
  SqlExec(db(),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
          " INSERT INTO host (id, name, arch, os, rolle, kommentar)"
          " SELECT printf('x%04d', i), printf('big-%04d', i), 'amd64', 'd', 'r' || (i % 3),"
          " hex(zeroblob(200)) FROM n");
  rapidjson::Document doc = Json({"ansible", "--list"});
  ASSERT_TRUE(doc.IsObject());
  // 3000 new hosts and the 4 live ones of kFleet; old-01 does not count.
  EXPECT_EQ(doc["_meta"]["hostvars"].MemberCount(), 3004u);
  EXPECT_EQ(doc["all"]["hosts"].Size(), 3004u);
  // The remainder i % 3 is 1 for 1, 4, 7 and so on up to 2998, which is 1000 hosts.
  EXPECT_EQ(doc["rolle_r1"]["hosts"].Size(), 1000u);
}

// No mode, a mode without its name and an unknown mode all get the same usage line, and nothing
// goes to standard output, where a caller expects JSON.
TEST_F(AnsibleTest, UsageWithoutAMode) {
  for (const Words& args :
       std::vector<Words>{{"ansible"}, {"ansible", "--host"}, {"ansible", "x"}}) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fehler: usage: ansible --list | --host <name>\n");
    EXPECT_EQ(r.out, "");
  }
}

// Hosts with variables and groups of their own, a group that has only
// variables, and two hosts whose names Ansible would take for groups.
constexpr const char* kGroupedFleet = R"sql(
DELETE FROM host;
INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip) VALUES
 ('a1','web-01','amd64','debian12','web','10.8.0.1',NULL),
 ('b2','db-01','arm64','debian12',NULL,NULL,'198.51.100.2'),
 ('c3','all','amd64','debian12',NULL,NULL,NULL),
 ('d4','frontend','amd64','debian12',NULL,NULL,NULL);
)sql";

// Run after kGroupedFleet, since the commands name its hosts. web-01 gets an ansible_host that
// competes with its VPN address. db-01 joins rolle_web by hand, a group that web-01 is in through
// its role. The membership in "frontend" creates the group whose name clashes with the host of
// that name, and "monitoring" gets a variable but no member.
const std::vector<Words> kGroupedCommands = {
    {"host", "var", "web-01", "ansible_user=deploy", "ansible_port=2222",
     "ansible_host=web01.example"},
    {"host", "gruppe", "web-01", "+web", "+frontend"},
    {"host", "gruppe", "db-01", "+web", "+rolle_web"},
    {"gruppe", "var", "web", "http_port=80"},
    {"gruppe", "var", "monitoring", "interval=60"},
};

// The same inventory as a static YAML inventory for Ansible.
constexpr const char* kGroupedYaml = R"(all:
  hosts:
    db-01: {ansible_host: 198.51.100.2, korvane_arch: arm64, korvane_id: b2, korvane_os: debian12,
            korvane_public_ip: 198.51.100.2}
    web-01: {ansible_host: web01.example, ansible_port: "2222", ansible_user: deploy,
             korvane_arch: amd64, korvane_id: a1, korvane_os: debian12, korvane_rolle: web,
             korvane_vpn_ip: 10.8.0.1}
  children:
    arch_amd64: {hosts: {web-01: }}
    arch_arm64: {hosts: {db-01: }}
    frontend: {hosts: {web-01: }}
    monitoring: {vars: {interval: "60"}}
    os_debian12: {hosts: {db-01: , web-01: }}
    rolle_web: {hosts: {db-01: , web-01: }}
    web: {hosts: {db-01: , web-01: }, vars: {http_port: "80"}}
)";

// The notes expected on standard error, one for each reason: "all" is a group Ansible makes
// itself, and "frontend" is a group of this inventory.
constexpr const char* kLeftOutNotes =
    "ansible: host \"all\" ausgelassen: heisst wie eine Gruppe, die Ansible selbst bildet\n"
    "ansible: host \"frontend\" ausgelassen: heisst wie eine Gruppe\n";

// Replaces the basic fleet with the grouped one and gives it its variables and groups through the
// command line, not through SQL.
class AnsibleGroupsTest : public AnsibleTest {
 protected:
  void SetUp() override {
    // Creates the store first. The rows of kFleet it inserts do no harm, because kGroupedFleet
    // begins with a DELETE and can use the ids a1 to d4 again.
    AnsibleTest::SetUp();
    SqlExec(db(), kGroupedFleet);
    // A failed command is fatal here, and GoogleTest then does not run the test body on a
    // half-built store.
    for (const Words& words : kGroupedCommands) ASSERT_EQ(Run(words).status, 0);
  }
};

TEST_F(AnsibleGroupsTest, GroupsByTheirNamesWithTheirVariables) {
  CliResult r = Run({"ansible", "--list"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kLeftOutNotes);
  // Parsed here and not through Json(), which would drop the standard error this test also
  // compares.
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  ASSERT_TRUE(doc.IsObject()) << r.out;
  EXPECT_EQ(Keys(doc),
            "_meta,all,arch_amd64,arch_arm64,frontend,monitoring,os_debian12,rolle_web,web");
  EXPECT_EQ(GroupHosts(doc, "all"), "db-01,web-01");
  EXPECT_EQ(GroupHosts(doc, "arch_amd64"), "web-01");  // without the hosts left out
  EXPECT_EQ(GroupHosts(doc, "web"), "db-01,web-01");
  EXPECT_EQ(GroupHosts(doc, "rolle_web"), "db-01,web-01");  // derived and by hand, once each
  EXPECT_EQ(GroupHosts(doc, "monitoring"), "");
  // Variables stay texts: http_port=80 comes out as "80", not as a number.
  EXPECT_STREQ(doc["web"]["vars"]["http_port"].GetString(), "80");
  // A group without variables has no "vars" key at all, rather than an empty object.
  EXPECT_FALSE(doc["frontend"].HasMember("vars"));
  const auto& vars = doc["_meta"]["hostvars"];
  EXPECT_EQ(Keys(vars), "db-01,web-01");
  EXPECT_EQ(Keys(vars["web-01"]),
            "ansible_host,ansible_port,ansible_user,korvane_arch,korvane_id,korvane_os,"
            "korvane_rolle,korvane_vpn_ip");
  EXPECT_STREQ(vars["web-01"]["ansible_host"].GetString(), "web01.example");  // its own wins

  CliResult one = Run({"ansible", "--host", "web-01"});
  EXPECT_NE(one.out.find(" \"ansible_port\": \"2222\",\n \"ansible_user\": \"deploy\",\n"),
            std::string::npos)
      << one.out;
  // A host that was left out is answered like an unknown one, and both notes appear whichever of
  // the two names is asked for.
  for (const char* left_out : {"all", "frontend"}) {
    CliResult none = Run({"ansible", "--host", left_out});
    EXPECT_EQ(none.out, "{}\n");
    EXPECT_EQ(none.err, kLeftOutNotes);
  }
}

// The packaged script, run where there is no store, creates none and
// says so; with a store it is `korvane ansible`.
TEST_F(AnsibleTest, PackagedScriptRefusesAStoreThatIsNotThere) {
  TempDir bin, elsewhere;
  // The link is named "korvane" because the script looks the program up on PATH under that name.
  ASSERT_EQ(::symlink(KORVANE_BIN, (bin / "korvane").c_str()), 0);
  RunOptions options;
  // A directory without a store. The path in the expected message is built from it, since the
  // default store is korvane.db in the working directory.
  options.cwd = elsewhere.path();
  // The shell is started with the script as its argument, so this test does not depend on the
  // script's executable bit.
  options.program = "/bin/sh";
  options.env = {{"PATH", bin.path() + ":/usr/bin:/bin"}};
  const Words script = {std::string(KORVANE_SOURCE_DIR) + "/packaging/ansible-inventory", "--list"};
  CliResult refused = RunKorvane(script, options);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "fehler: Speicher \"" + elsewhere.path() +
                "/korvane.db\" gibt es nicht (dbPfad in config.json oder KORVANE_DB)\n");
  // The refusal alone is not enough: the run must not leave a new store file behind either.
  EXPECT_FALSE(FileExists(elsewhere / "korvane.db"));
  // Only the store's path is added; the working directory stays the same, so the success of the
  // second run comes from KORVANE_DB.
  options.env.push_back({"KORVANE_DB", db()});
  CliResult listed = RunKorvane(script, options);
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Byte for byte the same as the direct command, so the script may add nothing of its own to the
  // output.
  EXPECT_EQ(listed.out, Run({"ansible", "--list"}).out);
}

constexpr const char* kAnsibleInventory = "/usr/bin/ansible-inventory";

// ansible-inventory with the packaged script as its inventory source, the
// script finding this build's korvane on PATH.
class RealClients : public CliTest {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests below need no check of
    // their own.
    if (::access(kAnsibleInventory, X_OK) != 0) {
      GTEST_SKIP() << "ansible-inventory is missing (scripts/setup test installs ansible-core)";
    }
    InitStore();
    SqlExec(db(), kFleet);
    ASSERT_EQ(::symlink(KORVANE_BIN, (bin_ / "korvane").c_str()), 0);
  }

  CliResult Inventory(const Words& args) {
    RunOptions options;
    options.cwd = dir_.path();
    options.program = kAnsibleInventory;
    // HOME and the local temp directory point into a temporary directory, so a personal Ansible
    // configuration there has no effect and nothing is written to the real home. Colour codes are
    // switched off because the output is parsed as JSON.
    options.env = {{"KORVANE_DB", db()},
                   {"PATH", bin_.path() + ":/usr/bin:/bin"},
                   {"HOME", home_.path()},
                   {"ANSIBLE_LOCAL_TEMP", home_ / "tmp"},
                   {"ANSIBLE_NOCOLOR", "1"}};
    // Ansible runs an inventory source that is executable and reads its output, so here the script
    // does need its executable bit.
    Words all = {"-i", std::string(KORVANE_SOURCE_DIR) + "/packaging/ansible-inventory"};
    all.insert(all.end(), args.begin(), args.end());
    return RunKorvane(all, options);
  }

  rapidjson::Document List() {
    CliResult r = Inventory({"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    rapidjson::Document doc;
    doc.Parse(r.out.c_str());
    // After a parse error the document is still null, so this one check covers both broken JSON
    // and JSON of the wrong kind.
    EXPECT_TRUE(doc.IsObject()) << r.out << r.err;
    return doc;
  }

  TempDir bin_, home_;
};

TEST_F(RealClients, AnsibleInventoryReadsGroupsAndVariables) {
  rapidjson::Document doc = List();
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(GroupHosts(doc, "rolle_web"), "web-01");
  EXPECT_EQ(GroupHosts(doc, "rolle_ci_runner_x"), "ci-01");
  EXPECT_EQ(GroupHosts(doc, "arch_arm64"), "db-01");
  const auto& vars = doc["_meta"]["hostvars"];
  ASSERT_TRUE(vars.HasMember("web-01"));
  EXPECT_STREQ(vars["web-01"]["ansible_host"].GetString(), "203.0.113.10");
  EXPECT_STREQ(vars["db-01"]["korvane_id"].GetString(), "b2");
  EXPECT_FALSE(vars.HasMember("old-01"));

  CliResult host = Inventory({"--host", "db-01"});
  ASSERT_EQ(host.status, 0) << host.err;
  rapidjson::Document one;
  one.Parse(host.out.c_str());
  ASSERT_TRUE(one.IsObject()) << host.out;
  EXPECT_STREQ(one["ansible_host"].GetString(), "10.8.0.2");
  EXPECT_STREQ(one["korvane_public_ip"].GetString(), "198.51.100.2");
}

TEST_F(RealClients, RetiredHostGoesAndRoleChangeMovesAHost) {
  // db-01 is the only arm64 host, so retiring it must make the whole group arch_arm64 disappear.
  ASSERT_EQ(Run({"host", "rm", "db-01"}).status, 0);
  // web-01 is the only live host with the role "web"; after the change rolle_web is gone and
  // rolle_datenbank has one member.
  ASSERT_EQ(Run({"host", "set", "web-01", "rolle", "datenbank"}).status, 0);
  rapidjson::Document doc = List();
  ASSERT_TRUE(doc.IsObject());
  EXPECT_FALSE(doc["_meta"]["hostvars"].HasMember("db-01"));
  EXPECT_EQ(GroupHosts(doc, "arch_arm64"), "<none>");
  EXPECT_EQ(GroupHosts(doc, "rolle_datenbank"), "web-01");
  EXPECT_EQ(GroupHosts(doc, "rolle_web"), "<none>");
  // korvane answers an unknown host with an empty object and status 0, but ansible-inventory
  // fails, because the host is not in the list it read.
  CliResult gone = Inventory({"--host", "db-01"});
  EXPECT_NE(gone.status, 0) << gone.out;  // ansible-inventory knows no such host
}

// A value with every list sorted: the order of a group's hosts and of
// "all"'s children is Ansible's business, not the inventory's.
std::string Sorted(const rapidjson::Value& value) {
  if (value.IsObject()) {
    // The map sorts the members by name, so the order of an object's keys does not matter either.
    // {"b":["y","x"],"a":null} becomes {a:null,b:["x","y",],}.
    std::map<std::string, std::string> members;
    for (const auto& member : value.GetObject()) {
      members[member.name.GetString()] = Sorted(member.value);
    }
    std::string text = "{";
    for (const auto& [name, member] : members) text += name + ":" + member + ",";
    return text + "}";
  }
  if (value.IsArray()) {
    std::vector<std::string> items;
    // Each item is brought into its sorted form before the list itself is sorted; otherwise two
    // equal items with a different inner order could end up in different places.
    for (const auto& item : value.GetArray()) items.push_back(Sorted(item));
    std::ranges::sort(items);
    std::string text = "[";
    for (const std::string& item : items) text += item + ",";
    return text + "]";
  }
  if (value.IsString()) return std::string("\"") + value.GetString() + "\"";
  // Numbers and booleans become "?", while texts keep their quotes, so a variable that is "80" on
  // one side and the number 80 on the other shows as a difference.
  return value.IsNull() ? "null" : "?";
}

// ansible-inventory reads the same groups, memberships and variables
// through korvane as from a static YAML inventory that holds them.
TEST_F(RealClients, GivesWhatAStaticInventoryOfTheSameFleetGives) {
  // Replaces the kFleet rows from SetUp, so that both sides describe the same two hosts.
  SqlExec(db(), kGroupedFleet);
  for (const Words& words : kGroupedCommands) ASSERT_EQ(Run(words).status, 0);
  const std::string yaml = dir_ / "inventory.yml";
  WriteFile(yaml, kGroupedYaml);
  // Plain --list merges the group variables into each host's variables, while --export leaves them
  // with the groups. Both are compared, so a variable set at the wrong level shows even where the
  // merged result is the same.
  for (const Words& mode : std::vector<Words>{{"--list"}, {"--list", "--export"}}) {
    SCOPED_TRACE(::testing::PrintToString(mode));
    CliResult through = Inventory(mode);
    ASSERT_EQ(through.status, 0) << through.err;
    Words direct = {"-i", yaml};
    direct.insert(direct.end(), mode.begin(), mode.end());
    RunOptions options;
    options.program = kAnsibleInventory;
    // The static run reads only the YAML file, so it needs neither the store nor korvane on PATH.
    options.env = {{"HOME", home_.path()}, {"ANSIBLE_LOCAL_TEMP", home_ / "tmp"}};
    CliResult statically = RunKorvane(direct, options);
    ASSERT_EQ(statically.status, 0) << statically.err;
    rapidjson::Document a, b;
    a.Parse(through.out.c_str());
    b.Parse(statically.out.c_str());
    ASSERT_TRUE(a.IsObject() && b.IsObject()) << through.out << statically.out;
    // Both sides are compared as texts, so a failure prints the two inventories in full.
    EXPECT_EQ(Sorted(a), Sorted(b));
  }
}

}  // namespace
}  // namespace korvane::test
