// The ssh configuration, read back by the real OpenSSH client (ssh -G
// prints the configuration it would use for a host): every live host with
// an address reaches its VPN address, else its public one; hosts without an
// address, retired hosts and names ssh cannot take as one pattern get no
// block, the last with a note on standard error.
#include <unistd.h>

#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

constexpr const char* kSsh = "/usr/bin/ssh";

class SshConfigTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    SqlExec(db(), R"sql(
INSERT INTO host (id,name,arch,os,vpn_ip,public_ip,geloescht_am) VALUES
 ('a1','web-01','amd64','d','','203.0.113.10',NULL),
 ('b2','db-01','amd64','d','10.8.0.2','198.51.100.2',NULL),
 ('c3','bare-01','amd64','d',NULL,NULL,NULL),
 ('d4','old-01','amd64','d','10.8.0.4',NULL,'2026-01-01 00:00:00'),
 ('e5','web-*','amd64','d','10.8.0.5',NULL,NULL),
 ('f6','a b','amd64','d','10.8.0.6',NULL,NULL),
 ('g7','evil','amd64','d','10.0.0.7' || char(10) || 'ProxyCommand touch x',NULL,NULL),
 ('h8','db-02','amd64','d','fd00::8',NULL,NULL);
)sql");
  }

  // The HostName ssh resolves for name with the configuration at file.
  std::string HostNameFor(const std::string& file, const std::string& name) {
    RunOptions options{.cwd = dir_.path(), .env = {{"HOME", dir_.path()}}, .program = kSsh};
    CliResult r = RunKorvane({"-G", "-F", file, name}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    for (size_t start = 0; start < r.out.size();) {
      size_t end = r.out.find('\n', start);
      std::string line = r.out.substr(start, end - start);
      if (line.starts_with("hostname ")) return line.substr(9);
      start = end == std::string::npos ? r.out.size() : end + 1;
    }
    return "<none>";
  }
};

TEST_F(SshConfigTest, BlocksInNameOrderWithNotes) {
  CliResult r = Run({"ssh-config"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "# erzeugt von \"korvane ssh-config\"; Aenderungen hier gehen beim naechsten Mal "
            "verloren\n"
            "Host db-01\n    HostName 10.8.0.2\n\n"
            "Host db-02\n    HostName fd00::8\n\n"
            "Host web-01\n    HostName 203.0.113.10\n");
  EXPECT_EQ(r.err,
            "ssh-config: host \"a b\" ausgelassen: kein einfaches ssh-Muster\n"
            "ssh-config: host \"evil\" ausgelassen: Adresse \"10.0.0.7\\nProxyCommand touch x\" "
            "ist kein einfaches ssh-Wort\n"
            "ssh-config: host \"web-*\" ausgelassen: kein einfaches ssh-Muster\n");
}

TEST_F(SshConfigTest, RealSshResolvesEachHost) {
  if (::access(kSsh, X_OK) != 0) GTEST_SKIP() << "ssh is missing (Debian's openssh-client)";
  CliResult r = Run({"ssh-config"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string file = dir_ / "korvane.conf";
  WriteFile(file, r.out);
  EXPECT_EQ(HostNameFor(file, "web-01"), "203.0.113.10");
  EXPECT_EQ(HostNameFor(file, "db-01"), "10.8.0.2");
  EXPECT_EQ(HostNameFor(file, "db-02"), "fd00::8");
  // No block: ssh keeps the name itself.
  EXPECT_EQ(HostNameFor(file, "bare-01"), "bare-01");
  EXPECT_EQ(HostNameFor(file, "old-01"), "old-01");
  // A block named "web-*" would have matched every web host.
  EXPECT_EQ(HostNameFor(file, "web-02"), "web-02");

  // Through Include, as docs/data-out.md shows it.
  const std::string main = dir_ / "config";
  WriteFile(main, "Include " + file + "\n");
  EXPECT_EQ(HostNameFor(main, "db-01"), "10.8.0.2");
}

// The host's own variables as ssh connects: user, port, key, jump host,
// and its own ansible_host over the stored addresses; ssh -G reads them.
TEST_F(SshConfigTest, RealSshConnectsAsTheVariablesSay) {
  if (::access(kSsh, X_OK) != 0) GTEST_SKIP() << "ssh is missing (Debian's openssh-client)";
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"host", "var", "web-01", "ansible_user=deploy", "ansible_port=2222",
            "ansible_ssh_private_key_file=/etc/korvane/id_web", "ssh_proxyjump=jump@bastion:2200"},
           {"host", "var", "db-01", "ansible_host=db01.example", "ansible_user=root"},
           {"host", "var", "bare-01", "ansible_port=2200"},
           {"host", "var", "db-02", "ansible_port=70000"},
       }) {
    ASSERT_EQ(Run(words).status, 0);
  }
  CliResult r = Run({"ssh-config"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Host web-01\n    HostName 203.0.113.10\n    User deploy\n    Port 2222\n"
                       "    IdentityFile /etc/korvane/id_web\n    ProxyJump jump@bastion:2200\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("ssh-config: host \"db-02\" ausgelassen: ansible_port \"70000\" ist keine "
                       "Portnummer\n"),
            std::string::npos)
      << r.err;
  const std::string file = dir_ / "korvane.conf";
  WriteFile(file, r.out);
  const struct {
    const char* host;
    std::vector<std::string> lines;
  } cases[] = {
      {"web-01",
       {"hostname 203.0.113.10", "user deploy", "port 2222", "identityfile /etc/korvane/id_web",
        "proxyjump jump@bastion:2200"}},
      {"db-01", {"hostname db01.example", "user root", "port 22"}},
      {"bare-01", {"hostname bare-01", "port 2200"}},
      {"db-02", {"hostname db-02", "port 22"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    RunOptions options{.cwd = dir_.path(), .env = {{"HOME", dir_.path()}}, .program = kSsh};
    CliResult g = RunKorvane({"-G", "-F", file, c.host}, options);
    ASSERT_EQ(g.status, 0) << g.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(g.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << g.out;
    }
  }
}

}  // namespace
}  // namespace korvane::test
