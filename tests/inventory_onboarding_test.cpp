// Bringing an existing fleet of 40 hosts in, in three commands: an Ansible
// YAML inventory with the groups web, db, mail and monitoring, six hosts
// with their own ansible_user and ansible_port, group variables and one of
// all; then the admin's ssh configuration with User, Port, ProxyJump and an
// IdentityFile for every host. Afterwards ansible-inventory reads the same
// hosts, groups and variables through korvane's packaged inventory script
// as from the original YAML, and ssh -G connects to each host as the
// original configuration does.
#include <rapidjson/document.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

constexpr const char* kAnsibleInventory = "/usr/bin/ansible-inventory";
constexpr const char* kSsh = "/usr/bin/ssh";

// An empty user means the host has no login of its own. User and port are set together or not at
// all; InventoryYaml tests only user before it writes both.
struct FleetHost {
  std::string name, group, address;
  std::string user = "", port = "";  // the six with their own
};

// web-01..12, edge-01..10 (web and monitoring), db-01..08, mail-01..06,
// mon-01..04: 40 hosts.
std::vector<FleetHost> Fleet() {
  std::vector<FleetHost> fleet;
  // Numbers run from 1 with two digits. A net of 0 picks the 198.51.100 range, any other number
  // becomes the third part of 10.8.x: add("edge", 10, "web", 2) ends with edge-10 at 10.8.2.10.
  auto add = [&](const std::string& prefix, int count, const std::string& group, int net) {
    for (int i = 1; i <= count; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      FleetHost host{
          prefix + "-" + n, group,
          (net == 0 ? "198.51.100." : "10.8." + std::to_string(net) + ".") + std::to_string(i)};
      // The comma operator puts both assignments under the one if, so port is not set without
      // user. Numbers 1 to 3 of db and of mail make the six.
      if (group == "db" && i <= 3) host.user = "dba", host.port = "2202";
      if (group == "mail" && i <= 3) host.user = "postmaster", host.port = "2525";
      fleet.push_back(host);
    }
  };
  add("web", 12, "web", 1);
  // The edge hosts carry only the group web here; InventoryYaml adds them to monitoring by their
  // name prefix.
  add("edge", 10, "web", 2);
  add("db", 8, "db", 3);
  add("mail", 6, "mail", 0);
  add("mon", 4, "monitoring", 4);
  return fleet;
}

std::string InventoryYaml(const std::vector<FleetHost>& fleet) {
  std::map<std::string, std::string> hosts_of;
  for (const FleetHost& host : fleet) {
    // The entry starts empty at a group's first host. The indents must fit under the hosts key
    // written further down: eight spaces for a host, ten for its variables.
    std::string& text = hosts_of[host.group];
    text += "        " + host.name + ":\n          ansible_host: " + host.address + "\n";
    if (!host.user.empty()) {
      text +=
          "          ansible_user: " + host.user + "\n          ansible_port: " + host.port + "\n";
    }
  }
  for (const FleetHost& host : fleet) {
    // The second mention of a host has no variables: those stand under web, and Ansible merges
    // both mentions into one host.
    if (host.name.starts_with("edge")) hosts_of["monitoring"] += "        " + host.name + ":\n";
  }
  // A group of the fleet without an entry here would make vars.at throw. http_port is a YAML
  // number and pg_version a quoted string, so both kinds pass through Text.
  const std::map<std::string, std::string> vars = {{"web", "http_port: 8080"},
                                                   {"db", "pg_version: \"15\""},
                                                   {"mail", "smtp_relay: relay.example.org"},
                                                   {"monitoring", "scrape_interval: 30s"}};
  std::string yaml = "all:\n  vars:\n    ntp_server: ntp.example.org\n  children:\n";
  for (const auto& [group, hosts] : hosts_of) {
    yaml +=
        "    " + group + ":\n      vars:\n        " + vars.at(group) + "\n      hosts:\n" + hosts;
  }
  return yaml;
}

// A host's settings are spread over several blocks: db-01 has its address in its own block, user
// and port in the list of names, the jump host under db-* and the key in the last block. ssh keeps
// the first value it finds for a setting, so the order would matter if a block repeated one; none
// does.
std::string SshConfigText(const std::vector<FleetHost>& fleet) {
  std::string config = "# the fleet\n";
  for (const FleetHost& host : fleet) {
    config += "Host " + host.name + "\n    HostName " + host.address + "\n";
  }
  // The names follow on this same line, each with a leading space, which gives "Host db-01 db-02
  // db-03"; the newline comes with the settings after the loop.
  config += "Host";
  for (const FleetHost& host : fleet)
    if (host.group == "db" && !host.user.empty()) config += " " + host.name;
  config += "\n    User dba\n    Port 2202\nHost";
  for (const FleetHost& host : fleet)
    if (host.group == "mail" && !host.user.empty()) config += " " + host.name;
  // The patterns cover 12 web, 10 edge and 8 db hosts; the mail and mon hosts match none of them
  // and get no jump host.
  config += "\n    User postmaster\n    Port 2525\nHost web-* edge-* db-*\n";
  config += "    ProxyJump jump@gate.example.org:2200\n";
  config += "Host *\n    IdentityFile ~/.ssh/fleet_ed25519\n";
  return config;
}

// A JSON value as text: what a YAML inventory writes as a number, korvane
// keeps as the text Ansible shows for it.
std::string Text(const rapidjson::Value& value) {
  if (value.IsString()) return value.GetString();
  // The number 8080 becomes "8080" and so equals the same value held as a string.
  if (value.IsInt64()) return std::to_string(value.GetInt64());
  return "?";
}

struct Inventory {
  std::map<std::string, std::map<std::string, std::string>> hostvars;
  std::map<std::string, std::set<std::string>> groups;  // every group's hosts, through children
};

Inventory Read(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  Inventory inventory;
  if (!doc.IsObject()) {
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded and the
    // return keeps the accesses below off a document that is no object.
    ADD_FAILURE() << "not an inventory: " << json;
    return inventory;
  }
  for (const auto& host : doc["_meta"]["hostvars"].GetObject()) {
    // The entry is made even for a host without variables, so that it still counts when the host
    // names are compared.
    auto& vars = inventory.hostvars[host.name.GetString()];
    for (const auto& var : host.value.GetObject()) vars[var.name.GetString()] = Text(var.value);
  }
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& group : doc.GetObject()) {
    const std::string name = group.name.GetString();
    if (name == "_meta") continue;
    auto& hosts = inventory.groups[name];
    if (group.value.HasMember("hosts"))
      for (const auto& host : group.value["hosts"].GetArray()) hosts.insert(host.GetString());
    if (group.value.HasMember("children"))
      for (const auto& child : group.value["children"].GetArray())
        children[name].push_back(child.GetString());
  }
  // One pass is enough for a parent such as "all" over groups that list their hosts themselves: it
  // takes what the child holds at that moment. A child without an entry of its own is created here
  // with no hosts.
  for (const auto& [name, kids] : children)
    for (const std::string& kid : kids)
      inventory.groups[name].insert(inventory.groups[kid].begin(), inventory.groups[kid].end());
  return inventory;
}

// What ssh -G gives for a host: user, port, proxyjump and identity.
std::string Connects(const std::string& config, const std::string& host, const std::string& home) {
  RunOptions options;
  options.program = kSsh;
  options.env = {{"HOME", home}};
  // -G prints the settings without connecting, and -F makes ssh read this file in place of the
  // user's and the system's configuration, so the machine's own settings stay out of the
  // comparison.
  CliResult r = RunKorvane({"-G", "-T", "-F", config, host}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string seen;
  size_t pos = 0;
  while (pos < r.out.size()) {
    const size_t end = r.out.find('\n', pos);
    const std::string line = r.out.substr(pos, end - pos);
    pos = end == std::string::npos ? r.out.size() : end + 1;
    // The space after each key keeps longer option names out, such as userknownhostsfile for user.
    // The lines stay in the order ssh prints them, so two results can be compared as plain
    // strings.
    for (const char* key : {"user ", "port ", "proxyjump ", "identityfile "})
      if (line.starts_with(key)) seen += line + ";";
  }
  return seen;
}

class Onboarding : public CliTest {
 protected:
  void SetUp() override {
    // The check comes first because GTEST_SKIP leaves SetUp at once, and the test body then does
    // not run.
    if (::access(kAnsibleInventory, X_OK) != 0 || ::access(kSsh, X_OK) != 0)
      GTEST_SKIP() << "ansible-inventory or ssh is missing (scripts/setup test installs them)";
    InitStore();
    // Env puts bin_ first in PATH, so a script that calls korvane by name gets the binary under
    // test, not an installed one.
    ASSERT_EQ(::symlink(KORVANE_BIN, (bin_ / "korvane").c_str()), 0);
  }

  CliResult Korvane(const Words& args) {
    RunOptions options;
    options.cwd = dir_.path();
    options.env = Env();
    return RunKorvane(args, options);
  }

  // options.program replaces korvane as the program to start. The source is a YAML file or an
  // executable script; --list gives JSON for both, which Read takes.
  CliResult AnsibleInventory(const std::string& source) {
    RunOptions options;
    options.cwd = dir_.path();
    options.program = kAnsibleInventory;
    options.env = Env();
    return RunKorvane({"-i", source, "--list"}, options);
  }

  // Shared by Korvane and AnsibleInventory, so that a korvane started from the inventory script
  // opens the store the imports filled.
  EnvChanges Env() const {
    return {{"KORVANE_DB", db()},
            {"PATH", bin_.path() + ":/usr/bin:/bin"},
            {"HOME", home_.path()},
            {"ANSIBLE_LOCAL_TEMP", home_ / "tmp"},
            {"ANSIBLE_NOCOLOR", "1"}};
  }

  TempDir bin_, home_;
};

TEST_F(Onboarding, FortyHostsInThreeCommandsAsAnsibleAndSshSeeThem) {
  const std::vector<FleetHost> fleet = Fleet();
  ASSERT_EQ(fleet.size(), 40u);
  const std::string yaml = dir_ / "inventory.yml";
  const std::string ssh_config = dir_ / "ssh_config";
  WriteFile(yaml, InventoryYaml(fleet));
  WriteFile(ssh_config, SshConfigText(fleet));

  const Words ansible = {"host",  "einlesen", "--ansible", yaml,          "--arch",
                         "amd64", "--os",     "Debian 12", "--rolle-aus", "db,mail,web,monitoring"};
  Words dry = ansible;
  dry.push_back("--probelauf");
  CliResult r = Korvane(dry);
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the end is compared, which leaves room for lines before the summary; the real run below
  // must print the summary alone.
  EXPECT_TRUE(r.out.ends_with("einlesen: +40 neu, ~0 geaendert, =0 unveraendert\n")) << r.out;
  // The store is still empty after the dry run, which is why the real run reports 40 new hosts
  // again.
  EXPECT_EQ(RowCount(db(), "host"), "0");
  r = Korvane(ansible);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "einlesen: +40 neu, ~0 geaendert, =0 unveraendert\n");
  // This must follow the inventory import: the hosts exist by now, so they count as changed, not
  // new.
  r = Korvane({"host", "einlesen", "--ssh-config", ssh_config});
  ASSERT_EQ(r.status, 0) << r.err;
  // Every host gets its identity, and 22 of them a ProxyJump; the users
  // and ports are the inventory's already.
  EXPECT_EQ(r.out, "einlesen: +0 neu, ~40 geaendert, =0 unveraendert\n");

  CliResult original = AnsibleInventory(yaml);
  ASSERT_EQ(original.status, 0) << original.err;
  CliResult through =
      AnsibleInventory(std::string(KORVANE_SOURCE_DIR) + "/packaging/ansible-inventory");
  ASSERT_EQ(through.status, 0) << through.err;
  const Inventory want = Read(original.out);
  const Inventory got = Read(through.out);

  std::set<std::string> want_hosts, got_hosts;
  for (const auto& [host, vars] : want.hostvars) want_hosts.insert(host);
  for (const auto& [host, vars] : got.hostvars) got_hosts.insert(host);
  EXPECT_EQ(got_hosts, want_hosts);
  for (const auto& [group, hosts] : want.groups) {
    if (group == "ungrouped") continue;
    EXPECT_EQ(got.groups.count(group) ? got.groups.at(group) : std::set<std::string>{}, hosts)
        << group;
  }
  for (const auto& [group, hosts] : got.groups) {
    if (want.groups.contains(group)) continue;
    EXPECT_TRUE(group.starts_with("rolle_") || group.starts_with("arch_") ||
                group.starts_with("os_"))
        << "a group the inventory does not have: " << group;
  }
  // Every variable as the inventory gives it; beside them only korvane's
  // own and what the ssh configuration added.
  const std::set<std::string> from_ssh = {"ansible_ssh_private_key_file", "ssh_proxyjump"};
  for (const auto& [host, vars] : want.hostvars) {
    SCOPED_TRACE(host);
    // The conditional yields a copy or an empty map, and the const reference keeps that temporary
    // alive for the loops below.
    const auto& have =
        got.hostvars.count(host) ? got.hostvars.at(host) : std::map<std::string, std::string>{};
    for (const auto& [key, value] : vars) {
      EXPECT_EQ(have.count(key) ? have.at(key) : "<none>", value) << key;
    }
    for (const auto& [key, value] : have) {
      if (vars.contains(key)) continue;
      EXPECT_TRUE(key.starts_with("korvane_") || from_ssh.contains(key)) << key;
    }
  }

  // ssh through korvane's configuration as through the admin's own.
  r = Korvane({"ssh-config"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string generated = dir_ / "korvane_ssh_config";
  WriteFile(generated, r.out);
  for (const FleetHost& host : fleet) {
    SCOPED_TRACE(host.name);
    const std::string want_ssh = Connects(ssh_config, host.name, home_.path());
    // Two empty results would be equal as well; this makes sure that ssh applied the admin's file
    // and that Connects picked lines from its output.
    EXPECT_NE(want_ssh.find("identityfile ~/.ssh/fleet_ed25519;"), std::string::npos) << want_ssh;
    EXPECT_EQ(Connects(generated, host.name, home_.path()), want_ssh);
  }
}

}  // namespace
}  // namespace korvane::test
