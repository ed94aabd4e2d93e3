// host einlesen: a spreadsheet, an Ansible inventory's JSON and an ssh
// configuration brought into the store; the dry run that names every change
// and writes nothing; a second run that finds nothing to change; the
// refusals, each naming its line or host, after which the store is as it
// was.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inventory/fleet_ssh.h"
#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// Every live host, variable and membership, for comparing whole stores.
std::string StoreText(const std::string& db) {
  std::string text = SqlText(
      db, "SELECT name, arch, os, rolle, vpn_ip, public_ip, kommentar FROM host ORDER BY name");
  // A store may lack this table, and a SELECT on a missing table is an SQL error, so the table is
  // looked up first. The lookup stands for all three tables read below. Without it the text ends
  // after the host rows, and a store that has the tables but no rows in them gives the same text.
  if (SqlValue(db, "SELECT count(*) FROM sqlite_master WHERE name='host_variable'") == "1") {
    // The order by host name and key keeps row ids and insertion order out of the text, so two
    // stores filled in different ways compare equal. Retired rows are left out.
    text += SqlText(db,
                    "SELECT h.name, v.schluessel, v.wert FROM host_variable v JOIN host h ON "
                    "h.id = v.host_id WHERE v.geloescht_am IS NULL ORDER BY 1, 2");
    text += SqlText(db,
                    "SELECT h.name, g.gruppe FROM host_gruppe g JOIN host h ON h.id = g.host_id "
                    "WHERE g.geloescht_am IS NULL ORDER BY 1, 2");
    text += SqlText(db,
                    "SELECT gruppe, schluessel, wert FROM gruppe_variable WHERE geloescht_am IS "
                    "NULL ORDER BY 1, 2");
  }
  // The tests spell out this text whole: hosts, host variables, memberships, group variables, run
  // together without headings. Moving a block here breaks their expected strings.
  return text;
}

// Gives each test a freshly initialised store and a short way to run the command on it. Tests that
// need their own directory or environment call RunKorvane with options instead.
class EinlesenTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
  // The words are put after "host einlesen"; input becomes the command's standard input, which a
  // source named "-" reads and the messages call stdin.
  CliResult Einlesen(const Words& words, const std::string& input = "") {
    Words args = {"host", "einlesen"};
    args.insert(args.end(), words.begin(), words.end());
    return Run(args, input);
  }
};

// A byte order mark, quotes, a line break inside a cell, groups by blank
// and comma, two columns that become variables, a role from the groups,
// and an existing host that keeps what its empty cells do not give.
TEST_F(EinlesenTest, SpreadsheetDryRunThenTakenThenUnchanged) {
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "Debian 11", "db", "10.8.0.2"}).status, 0);
  // The heading "Name" is matched whatever its case. Doubled quotes inside a quoted cell stand for
  // one, so the comment of web-01 reads Rack 3, "oben". The headings rack and seriennummer are no
  // host fields and become variables, but an empty cell sets none: web-01 gets no seriennummer and
  // db-01 no rack.
  const std::string csv =
      "\xEF\xBB\xBF"
      "Name,arch,os,gruppen,kommentar,rack,seriennummer\r\n"
      "web-01,amd64,Debian 12,\"web, mail\",\"Rack 3, \"\"oben\"\"\",R3,\r\n"
      "db-01,,Debian 12,db monitoring,\"zwei\nZeilen\",,SN-7\r\n";
  const std::string before = StoreText(db());
  // The order of --rolle-aus decides, not that of the cell: web-01 lists web first, yet takes the
  // role mail. db-01 is in neither group and keeps its role.
  CliResult dry = Einlesen({"--csv", "-", "--probelauf", "--rolle-aus", "mail,web"}, csv);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.err, "");
  // A field that had a value is shown as old -> new, one that was empty with the new value alone.
  // Quotes and line feeds are escaped, so a host stays on one line even with a comment of two
  // lines. Groups stand in the order of the cell.
  EXPECT_EQ(dry.out,
            "+ web-01: arch \"amd64\", os \"Debian 12\", rolle \"mail\", kommentar \"Rack 3, "
            "\\\"oben\\\"\", "
            "gruppe +web, gruppe +mail, rack \"R3\"\n"
            "~ db-01: os \"Debian 11\" -> \"Debian 12\", kommentar \"zwei\\nZeilen\", gruppe +db, "
            "gruppe +monitoring, seriennummer \"SN-7\"\n"
            "einlesen: +1 neu, ~1 geaendert, =0 unveraendert\n");
  // The dry run exits with 0 like a real one, so only comparing the whole store shows that nothing
  // was written.
  EXPECT_EQ(StoreText(db()), before);

  // The same words without --probelauf: the lines per host are gone and the summary, with the same
  // counts, is the whole output.
  CliResult taken = Einlesen({"--csv", "-", "--rolle-aus", "mail,web"}, csv);
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(taken.out, "einlesen: +1 neu, ~1 geaendert, =0 unveraendert\n");
  EXPECT_EQ(StoreText(db()),
            "db-01|arm64|Debian 12|db|10.8.0.2|NULL|zwei\nZeilen|\n"
            "web-01|amd64|Debian 12|mail|NULL|NULL|Rack 3, \"oben\"|\n"
            "db-01|seriennummer|SN-7|\n"
            "web-01|rack|R3|\n"
            "db-01|db|\ndb-01|monitoring|\nweb-01|mail|\nweb-01|web|\n");

  // This run leaves out --rolle-aus, and web-01 still counts as unchanged: a role that the source
  // does not give is left alone, not cleared.
  CliResult again = Einlesen({"--csv", "-"}, csv);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "einlesen: +0 neu, ~0 geaendert, =2 unveraendert\n");
}

// hosts --csv, with the groups and variables as columns, reads back into
// another store as the same fleet.
TEST_F(EinlesenTest, HostsCsvReadsBackAsTheSameFleet) {
  // The two hosts fill different columns: web-01 has a role, an address and groups, db-01 has none
  // of them, so empty cells must read back as nothing set.
  ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "Debian 12", "web", "10.8.0.1"}).status, 0);
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "Debian 11"}).status, 0);
  // A comma, quotes and a line feed in one value: the listing has to quote the cell and the reader
  // has to undo exactly that.
  ASSERT_EQ(Run({"host", "set", "db-01", "kommentar", "Rack 3, \"oben\"\nzweite Zeile"}).status, 0);
  ASSERT_EQ(Run({"host", "var", "web-01", "rack=R3", "ansible_port=2222"}).status, 0);
  ASSERT_EQ(Run({"host", "var", "db-01", "seriennummer=SN,7"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web", "+monitoring"}).status, 0);
  CliResult csv = Run({"hosts", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // After the fixed columns comes one column for each variable key found on any host, sorted by
  // key: ansible_port and rack come from web-01, seriennummer from db-01.
  EXPECT_TRUE(
      csv.out.starts_with("\"id\",\"name\",\"arch\",\"os\",\"rolle\",\"vpn_ip\","
                          "\"public_ip\",\"kommentar\",\"erstellt_am\",\"geaendert_am\","
                          "\"gruppen\",\"ansible_port\",\"rack\",\"seriennummer\"\r\n"))
      << csv.out;

  // The second store lives in a directory of its own. Run works on the store of the fixture, so
  // from here on RunKorvane is called with this directory as the working directory.
  TempDir other;
  RunOptions options;
  options.cwd = other.path();
  ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  // Set only after init has run, because the same options serve both calls and the listing is
  // meant for the second.
  options.input = csv.out;
  CliResult r = RunKorvane({"host", "einlesen", "--csv", "-"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "einlesen: +2 neu, ~0 geaendert, =0 unveraendert\n");
  // The listing also carries id, erstellt_am and geaendert_am. Were they taken for variables like
  // other unknown headings, they would show up here as extra rows, so equal texts prove that they
  // are passed over.
  EXPECT_EQ(StoreText(other / "korvane.db"), StoreText(db()));
}

// What ansible-inventory --list --export writes: nested groups, variables
// of all and of groups, values that are no text, the derived fields.
constexpr const char* kInventoryJson = R"json({
  "_meta": {"hostvars": {
    "web-01": {"ansible_host": "10.8.0.11", "ansible_port": 2222, "ansible_user": "deploy",
               "ansible_architecture": "x86_64", "ansible_distribution": "Debian",
               "ansible_distribution_version": "12"},
    "mx-01": {"ansible_host": "198.51.100.7", "ansible_python_interpreter": "/usr/bin/python3.11",
              "ansible_become": null}
  }},
  "all": {"children": ["ungrouped", "prod"], "vars": {"ansible_python_interpreter": "/usr/bin/python3", "ntp": "pool"}},
  "prod": {"children": ["web", "mail"]},
  "web": {"hosts": ["web-01"], "vars": {"http_port": 8080, "ntp": "intern"}},
  "mail": {"hosts": ["mx-01"]},
  "ungrouped": {"hosts": []}
})json";

TEST_F(EinlesenTest, AnsibleJsonWithGroupsVariablesAndDerivedFields) {
  // --os and --arch only fill gaps. web-01 brings its own facts, x86_64 becoming amd64 and Debian
  // with 12 becoming "Debian 12", while mx-01 has none and gets arm64 and Alpine. For the role, db
  // matches no host, so mail and web decide.
  CliResult r = Einlesen(
      {"--ansible", "-", "--rolle-aus", "db,mail,web", "--os", "Alpine", "--arch", "arm64"},
      kInventoryJson);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "einlesen: +2 neu, ~0 geaendert, =0 unveraendert\n");
  EXPECT_EQ(StoreText(db()),
            "mx-01|arm64|Alpine|mail|NULL|198.51.100.7|NULL|\n"
            "web-01|amd64|Debian 12|web|10.8.0.11|NULL|NULL|\n"
            "mx-01|ansible_host|198.51.100.7|\n"
            "mx-01|ansible_python_interpreter|/usr/bin/python3.11|\n"
            "mx-01|ntp|pool|\n"
            "web-01|ansible_architecture|x86_64|\n"
            "web-01|ansible_distribution|Debian|\n"
            "web-01|ansible_distribution_version|12|\n"
            "web-01|ansible_host|10.8.0.11|\n"
            "web-01|ansible_port|2222|\n"
            "web-01|ansible_python_interpreter|/usr/bin/python3|\n"
            "web-01|ansible_user|deploy|\n"
            "mx-01|mail|\nmx-01|prod|\nweb-01|prod|\nweb-01|web|\n"
            "web|http_port|8080|\nweb|ntp|intern|\n");
}

// The inventory read by the real ansible-inventory: an INI file with a
// child group, a group's variables and a host's port.
TEST_F(EinlesenTest, InventoryThroughAnsibleInventory) {
  // The test depends on a program the machine may not have; without it the test is skipped rather
  // than failed.
  if (std::system("command -v ansible-inventory >/dev/null") != 0)
    GTEST_SKIP() << "no ansible-inventory";
  WriteFile(dir_ / "hosts.ini",
            "[web]\nweb-01 ansible_host=10.8.0.11 ansible_port=2222\n\n"
            "[web:vars]\nhttp_port=8080\n\n[prod:children]\nweb\n");
  // HOME and Ansible's temporary directory point into the test's own directory, so the run neither
  // reads the settings of the user's home nor leaves files there.
  RunOptions options;
  options.cwd = dir_.path();
  options.env = {{"HOME", dir_.path()}, {"ANSIBLE_LOCAL_TEMP", dir_ / "tmp"}};
  // The inventory is named by a relative path, which holds because the command runs in the
  // directory where the file was written.
  CliResult r = RunKorvane({"host", "einlesen", "--ansible", "hosts.ini", "--arch", "amd64", "--os",
                            "Debian", "--rolle-aus", "web"},
                           options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "einlesen: +1 neu, ~0 geaendert, =0 unveraendert\n");
  // http_port stays a variable of the group web and is not copied to web-01. The membership in
  // prod comes from the children section alone.
  EXPECT_EQ(StoreText(db()),
            "web-01|amd64|Debian|web|10.8.0.11|NULL|NULL|\n"
            "web-01|ansible_host|10.8.0.11|\n"
            "web-01|ansible_port|2222|\n"
            "web-01|prod|\nweb-01|web|\n"
            "web|http_port|8080|\n");

  // A source Ansible cannot parse is an error, not an empty fleet.
  WriteFile(dir_ / "bad.yml", "web: [\n");
  // The bracket is opened and never closed, so this is no valid YAML.
  r = RunKorvane({"host", "einlesen", "--ansible", "bad.yml"}, options);
  EXPECT_EQ(r.status, 1);
  // Only the end is compared, because messages from ansible-inventory itself may stand before it.
  EXPECT_TRUE(r.err.ends_with("fehler: bad.yml: ansible-inventory endete mit Status 1\n")) << r.err;
  // A file that does not exist fails the same way as one that cannot be parsed: the exit status of
  // ansible-inventory decides.
  r = RunKorvane({"host", "einlesen", "--ansible", "missing.yml"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("fehler: missing.yml: ansible-inventory endete mit Status 1\n"))
      << r.err;

  // Without the program the error names it, and nothing is taken.
  options.env.emplace_back("PATH", "/nonexistent");
  r = RunKorvane({"host", "einlesen", "--ansible", "hosts.ini"}, options);
  EXPECT_EQ(r.status, 1);
  // Here standard error is compared whole, since no other program ran that could have written to
  // it.
  EXPECT_EQ(r.err, "fehler: hosts.ini: ansible-inventory nicht gefunden\n");
}

// An address that is none is taken with a warning naming its host.
TEST_F(EinlesenTest, AddressThatIsNoneIsTakenWithAWarning) {
  CliResult r = Einlesen({"--csv", "-", "--arch", "amd64", "--os", "Debian"},
                         "name,vpn_ip,public_ip\nweb-01,999.1.1.1,web.example.org\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The warning is for vpn_ip only; the host name in public_ip is stored without a word. The exit
  // status stays 0, since a warning does not refuse the record.
  EXPECT_EQ(r.err,
            "warnung: stdin Zeile 2: host \"web-01\": vpn_ip \"999.1.1.1\" ist keine "
            "IPv4-Adresse, trotzdem gespeichert\n");
  EXPECT_EQ(SqlText(db(), "SELECT vpn_ip, public_ip FROM host"), "999.1.1.1|web.example.org|\n");
}

// One run that must fail: args follow "host einlesen", input is its standard input, and what names
// the case in the test's name and in failure messages.
struct RefusalCase {
  const char* what;
  Words args;
  std::string input;
  std::string err;  // standard error, whole
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

// Takes the initialised store and Einlesen from EinlesenTest and adds the parameter, so that each
// case starts from a new store.
class EinlesenRefusal : public EinlesenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EinlesenRefusal, ReportsEveryRecordAndTakesNothing) {
  // One host is there before the run, because several cases depend on the difference between a
  // host that exists and a new one.
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "Debian 11"}).status, 0);
  const std::string before = StoreText(db());
  CliResult r = Einlesen(GetParam().args, GetParam().input);
  EXPECT_EQ(r.status, 1);
  // A refused run prints no summary on standard output; the messages and the closing count go to
  // standard error.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, GetParam().err);
  // Some cases hold good records beside the refused ones, such as "ok" in the first. They must not
  // be stored either: one refusal stops the whole run.
  EXPECT_EQ(StoreText(db()), before);
}

// The 2 counts complaints, not rows: a single row with a bad group and a bad variable name also
// gives 2. Cases with one complaint spell out their own line.
constexpr const char* kAbgelehnt = "fehler: einlesen: 2 Eintraege abgelehnt, nichts uebernommen\n";
const std::string kCsv = "--csv";
// Shared by the cases where the words themselves are wrong: no source, two sources, an option
// without its value, an unknown word.
const std::string kUsage =
    "fehler: usage: host einlesen --ansible <inventar|-> | --csv <datei|-> | --ssh-config "
    "<datei> [--arch <arch>] [--os <os>] [--rolle-aus <g1,g2,...>] [--probelauf]\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EinlesenRefusal,
    ::testing::Values(
        RefusalCase{"names",
                    {kCsv, "-", "--arch", "amd64", "--os", "x"},
                    "name,kommentar\nweb 01,a\n\"\",b\nok,c\n",
                    "stdin Zeile 2: host \"web 01\": Name leer oder mit Leer- oder Steuerzeichen\n"
                    "stdin Zeile 3: host \"\": Name leer oder mit Leer- oder Steuerzeichen\n" +
                        std::string(kAbgelehnt)},
        RefusalCase{"name twice",
                    {kCsv, "-", "--arch", "amd64", "--os", "x"},
                    "name\nweb\nweb\n",
                    "stdin Zeile 3: host \"web\": Name doppelt\n"
                    "fehler: einlesen: 1 Eintraege abgelehnt, nichts uebernommen\n"},
        RefusalCase{
            "architecture missing or unknown, also for a host that exists",
            {kCsv, "-", "--os", "x"},
            "name,arch\nneu,\ndb-01,sparc\n",
            "stdin Zeile 2: host \"neu\": keine Architektur (--arch)\n"
            "stdin Zeile 3: host \"db-01\": arch \"sparc\" ungueltig (amd64|arm64|aarch64)\n" +
                std::string(kAbgelehnt)},
        RefusalCase{"operating system missing for a new host only",
                    {kCsv, "-", "--arch", "amd64"},
                    "name\ndb-01\nneu\n",
                    "stdin Zeile 3: host \"neu\": kein Betriebssystem (--os)\n"
                    "fehler: einlesen: 1 Eintraege abgelehnt, nichts uebernommen\n"},
        RefusalCase{"row too long and too short",
                    {kCsv, "-"},
                    "name,os\ndb-01,x,y\ndb-01\n",
                    "stdin Zeile 2: 3 Felder, die Kopfzeile nennt 2\n"
                    "stdin Zeile 3: 1 Felder, die Kopfzeile nennt 2\n" +
                        std::string(kAbgelehnt)},
        RefusalCase{"header without name, a column twice",
                    {kCsv, "-"},
                    "os,OS\nx,y\n",
                    "stdin Zeile 1: Spalte \"os\" doppelt\nstdin Zeile 1: keine Spalte name\n" +
                        std::string(kAbgelehnt)},
        RefusalCase{"group and variable names Ansible refuses",
                    {kCsv, "-"},
                    "name,gruppen,rack-nr\ndb-01,web-servers,3\n",
                    "stdin Zeile 2: host \"db-01\": gruppe \"web-servers\" ungueltig: Zeichen "
                    "\"-\" nicht erlaubt (nur Buchstaben, Ziffern und _)\n"
                    "stdin Zeile 2: host \"db-01\": schluessel \"rack-nr\" ungueltig: Zeichen "
                    "\"-\" nicht erlaubt (nur A-Z, a-z, 0-9 und _)\n" +
                        std::string(kAbgelehnt)},
        RefusalCase{"quote never closed",
                    {kCsv, "-"},
                    "name,os\ndb-01,\"x\n",
                    "fehler: stdin Zeile 2: Anfuehrungszeichen bis zum Ende nicht geschlossen\n"},
        RefusalCase{"a file that is not there",
                    {kCsv, "/nonexistent/f.csv"},
                    "",
                    "fehler: /nonexistent/f.csv: oeffnen: No such file or directory\n"},
        RefusalCase{"ansible JSON that is no inventory",
                    {"--ansible", "-"},
                    "[1]",
                    "fehler: stdin: kein Inventar (kein JSON-Objekt)\n"},
        RefusalCase{"no source", {"--arch", "amd64"}, "", kUsage},
        RefusalCase{"two sources", {kCsv, "-", "--ansible", "-"}, "", kUsage},
        RefusalCase{"an option without its word", {kCsv, "-", "--os"}, "", kUsage},
        RefusalCase{"an unknown word", {kCsv, "-", "--force"}, "", kUsage}),
    NameFromWhat());

// Host lines as OpenSSH reads them; patterns are no hosts.
TEST(SshHostNames, NamesWithoutPatterns) {
  // Covers the ways a line can be written: several names, "=" instead of a blank, any case,
  // quotes, a comment at the end. Words with *, ? or a leading ! are dropped, so of the HOST line
  // only bastion remains. Match and Hostname lines give no names, and the second web-01 is not
  // listed again.
  EXPECT_EQ(inventory::SshHostNames("Host web-01 db-01\n"
                                    "  HostName 10.8.0.2\n"
                                    "host=mx-01\n"
                                    "\tHOST \"bastion\" *.example.org !db-01 web-? # web-02\n"
                                    "Match host web-01\n"
                                    "Host web-01\n"
                                    "Hostname x\n"),
            (std::vector<std::string>{"web-01", "db-01", "mx-01", "bastion"}));
}

TEST(SshIncludes, PatternsInOrder) {
  // One line may hold several patterns, and an Include below a Host line counts as well. The texts
  // come back as written, with neither ~ nor * expanded.
  EXPECT_EQ(inventory::SshIncludes("Include config.d/* ~/.ssh/more\nHost a\n  include=/etc/x\n"),
            (std::vector<std::string>{"config.d/*", "~/.ssh/more", "/etc/x"}));
}

// What ssh -G prints, against its defaults: only what the configuration
// changed is taken.
TEST(FleetHostFromSsh, TakesWhatDiffersFromTheDefaults) {
  // Stands for the output for a host without configuration: the hostname is then the name itself,
  // and identityfile appears once for each default key.
  const std::string defaults =
      "user root\nhostname web-01\nport 22\nidentityfile ~/.ssh/id_rsa\n"
      "identityfile ~/.ssh/id_ed25519\n";
  // Every line here differs from the defaults, and proxyjump has no counterpart there at all.
  const inventory::FleetHost configured = inventory::FleetHostFromSsh(
      "web-01",
      "user deploy\nhostname 10.8.0.11\nport 2222\nidentityfile ~/.ssh/deploy\n"
      "proxyjump bastion\n",
      defaults);
  EXPECT_EQ(configured.vpn_ip, "10.8.0.11");
  EXPECT_EQ(configured.public_ip, std::nullopt);
  // The address is kept twice, as vpn_ip and as ansible_host. The port is text, the pairs are
  // sorted by key, and the jump host gets a key starting with ssh_ instead of ansible_.
  EXPECT_EQ(configured.variablen, (std::vector<std::pair<std::string, std::string>>{
                                      {"ansible_host", "10.8.0.11"},
                                      {"ansible_port", "2222"},
                                      {"ansible_ssh_private_key_file", "~/.ssh/deploy"},
                                      {"ansible_user", "deploy"},
                                      {"ssh_proxyjump", "bastion"}}));
  // With both texts equal nothing is left over, not even the hostname, so a host that is merely
  // named gets no address and no variables.
  const inventory::FleetHost plain = inventory::FleetHostFromSsh("web-01", defaults, defaults);
  EXPECT_EQ(plain.vpn_ip, std::nullopt);
  EXPECT_EQ(plain.public_ip, std::nullopt);
  EXPECT_TRUE(plain.variablen.empty());
}

// The real ssh -G, with Host * applying to a named host.
TEST_F(EinlesenTest, SshConfigThroughSsh) {
  // As with Ansible, a machine without the program skips the test.
  if (std::system("command -v ssh >/dev/null") != 0) GTEST_SKIP() << "no ssh";
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "Debian 11"}).status, 0);
  // db-01 only in a file of an Include that has a wildcard.
  ASSERT_EQ(::mkdir((dir_ / "conf.d").c_str(), 0755), 0);
  // No HostName is given, so db-01 must end up without an address and without ansible_host. The
  // jump host bastion has no Host line and must not become a host.
  WriteFile(dir_ / "conf.d/db.conf", "Host db-01\n  ProxyJump bastion\n");
  // The path is absolute because ssh looks for relative ones below ~/.ssh. Include stands before
  // the first Host line; below one it would apply to that host only. "Host *" names no host
  // itself, but its key file reaches both web-01 and db-01.
  WriteFile(dir_ / "config",
            "Include " + dir_ / "conf.d/*.conf" +
                "\nHost web-01\n  User deploy\n  Port 2222\n  HostName 203.0.113.9\n"
                "Host *\n  IdentityFile ~/.ssh/fleet\n");
  // --arch and --os are needed for the new web-01 only; db-01 keeps arm64 and Debian 11.
  CliResult r = Einlesen({"--ssh-config", dir_ / "config", "--arch", "amd64", "--os", "Debian"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "einlesen: +1 neu, ~1 geaendert, =0 unveraendert\n");
  EXPECT_EQ(StoreText(db()),
            "db-01|arm64|Debian 11|NULL|NULL|NULL|NULL|\n"
            "web-01|amd64|Debian|NULL|NULL|203.0.113.9|NULL|\n"
            "db-01|ansible_ssh_private_key_file|~/.ssh/fleet|\n"
            "db-01|ssh_proxyjump|bastion|\n"
            "web-01|ansible_host|203.0.113.9|\n"
            "web-01|ansible_port|2222|\n"
            "web-01|ansible_ssh_private_key_file|~/.ssh/fleet|\n"
            "web-01|ansible_user|deploy|\n");
}

}  // namespace
}  // namespace korvane::test
