// The host commands from the shell: argument shapes of "host add", its
// errors (which store nothing and print nothing) and the host listing.
#include <regex>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// The quotes belong to the value, as it is pasted into an UPDATE statement as an SQL literal. Any
// value that is not NULL marks the row as deleted.
const char kDeleted[] = "'2025-01-01 00:00:00'";

// Unlike some other fixtures this one does not create the store, so every test calls InitStore
// itself before its first command.
class HostTest : public CliTest {};

// The words typed and the six columns they must lead to; {} stands for NULL, which is not the same
// as an empty text.
struct AddCase {
  const char* what;
  std::vector<std::string> words;  // after "host add"
  SqlRow stored;                   // name, arch, os, rolle, vpn_ip, public_ip
};

class HostAdd : public HostTest, public ::testing::WithParamInterface<AddCase> {};

// Adds one host, finds its row again through the short id in the output, and compares the columns.
TEST_P(HostAdd, TakesOptionalWordsByPosition) {
  const AddCase& c = GetParam();
  InitStore();
  std::vector<std::string> args = {"host", "add"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  CliResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string short_id = ShortIdOf(r.out);
  // The id is random, so the expected line is built from the id found in the output; the check is
  // on the text around it.
  ASSERT_EQ(r.out, "Host angelegt: " + c.words[0] + " (" + short_id + ")\n");
  // Has to come before the query: with an empty id the pattern would be '%' and match any row.
  ASSERT_FALSE(short_id.empty());
  auto rows =
      SqlQuery(db(),
               "SELECT name, arch, os, rolle, vpn_ip, public_ip, kommentar, geloescht_am, id "
               "FROM host WHERE id LIKE '" +
                   short_id + "%'");
  ASSERT_EQ(rows.size(), 1u);
  // The first six columns of the query stand in the same order as the fields in AddCase; the rest
  // are checked one by one below.
  SqlRow stored(rows[0].begin(), rows[0].begin() + 6);
  EXPECT_EQ(stored, c.stored);
  EXPECT_EQ(rows[0][6], std::nullopt);  // kommentar
  EXPECT_EQ(rows[0][7], std::nullopt);  // live
  EXPECT_TRUE(std::regex_match(*rows[0][8], std::regex("[0-9a-f]{32}")));
}

// An optional word that is missing or empty is stored as NULL, while an empty required word stays
// an empty text. Words after the sixth are dropped without a warning, as the empty standard error
// shows.
INSTANTIATE_TEST_SUITE_P(
    Words, HostAdd,
    ::testing::Values(AddCase{"required words only",
                              {"web-01", "amd64", "debian12"},
                              {"web-01", "amd64", "debian12", {}, {}, {}}},
                      // An empty word skips a position: no role, but a VPN address.
                      AddCase{"empty word skips the role",
                              {"db-01", "arm64", "Debian 12", "", "10.0.0.2"},
                              {"db-01", "arm64", "Debian 12", {}, "10.0.0.2", {}}},
                      AddCase{"every word and more",
                              {"edge", "aarch64", "alpine", "proxy", "10.0.0.3", "203.0.113.7", "x",
                               "y", "z"},
                              {"edge", "aarch64", "alpine", "proxy", "10.0.0.3", "203.0.113.7"}},
                      // Required words are stored as typed; a blank role is not empty.
                      AddCase{"empty required words and a blank role",
                              {"", "amd64", "", " "},
                              {"", "amd64", "", " ", {}, {}}}),
    NameFromWhat());

class HostBadInput : public HostTest, public ::testing::WithParamInterface<RefusalCase> {};

// The messages in the cases leave out "fehler: " and the line feed, which are added here for all
// of them.
TEST_P(HostBadInput, FailsAndStoresNothing) {
  const RefusalCase& c = GetParam();
  InitStore();
  // Gives the cases a name that is already taken, and a count of 1 that a refused command must
  // leave as it is.
  ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12"}).status, 0);
  ExpectRefused(Run(c.args), "fehler: " + c.err + "\n");
  EXPECT_EQ(RowCount(db(), "host"), "1");
}

// The architecture is compared exactly: neither case nor blanks are adjusted, and a bad value is
// shown with its quote and line feed escaped. The last case has a valid architecture and so gets
// as far as the store; its message is SQLite's own, with 2067 as the extended code for a violated
// UNIQUE constraint.
INSTANTIATE_TEST_SUITE_P(
    Args, HostBadInput,
    ::testing::Values(
        RefusalCase{"host alone",
                    {"host"},
                    "usage: host <list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]>"},
        RefusalCase{"capitalised subcommand", {"host", "LIST"}, "unbekannt: host LIST"},
        RefusalCase{"add without words",
                    {"host", "add"},
                    "usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]"},
        RefusalCase{"add without os",
                    {"host", "add", "neu", "amd64"},
                    "usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]"},
        RefusalCase{"arch in capitals",
                    {"host", "add", "neu", "AMD64", "os"},
                    "arch \"AMD64\" ungueltig (amd64|arm64|aarch64)"},
        RefusalCase{"arch with a blank",
                    {"host", "add", "neu", " amd64", "os"},
                    "arch \" amd64\" ungueltig (amd64|arm64|aarch64)"},
        RefusalCase{"arch with quote and line feed",
                    {"host", "add", "neu", "arm\"64\n", "os"},
                    "arch \"arm\\\"64\\n\" ungueltig (amd64|arm64|aarch64)"},
        // The architecture is checked before the store sees the taken name.
        RefusalCase{"bad arch of a taken name",
                    {"host", "add", "web-01", "x86", "os"},
                    "arch \"x86\" ungueltig (amd64|arm64|aarch64)"},
        RefusalCase{"taken name",
                    {"host", "add", "web-01", "arm64", "other"},
                    "constraint failed: UNIQUE constraint failed: host.name (2067)"}),
    NameFromWhat());

// A name has to be unique among live hosts only. The deleted row stays in the table, which is why
// two rows are counted while the listing shows one.
TEST_F(HostTest, NameOfDeletedHostCanBeAddedAgain) {
  InitStore();
  ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian11"}).status, 0);
  // The row is marked directly in the database, so the test does not depend on the command that
  // removes hosts.
  SqlExec(db(), std::string("UPDATE host SET geloescht_am=") + kDeleted + " WHERE name='web-01'");
  CliResult r = Run({"host", "add", "web-01", "arm64", "debian12"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RowCount(db(), "host"), "2");
  EXPECT_EQ(Run({"hosts"}).out,
            "HOST    ARCH   OS        ROLLE\n"
            "web-01  arm64  debian12  -\n");
}

// Without rows the columns are as wide as their headings, and the heading is still printed above
// the note.
TEST_F(HostTest, EmptyListing) {
  InitStore();
  EXPECT_EQ(Run({"hosts"}).out, "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n");
}

// The same listing under every spelling of the command.
struct ListingCase {
  const char* what;
  std::vector<std::string> args;
  std::string err = "";  // a word the listing cannot use is warned about
};

// A word without "=" is no filter. It is warned about and then ignored, so the listing still shows
// all live hosts and exits with 0.
constexpr const char* kExtra = "warnung: Wort \"extra\" ignoriert (Filter: FELD=MUSTER)\n";

class HostListing : public HostTest, public ::testing::WithParamInterface<ListingCase> {};

// The hosts are added out of order on purpose. In byte order the capital Z comes before any small
// letter, so Zeta precedes alpha.
TEST_P(HostListing, ShowsLiveHostsInByteOrderAligned) {
  InitStore();
  ASSERT_EQ(Run({"host", "add", "müller", "aarch64", "Debian", "db"}).status, 0);
  ASSERT_EQ(Run({"host", "add", "alpha", "arm64", "alpine"}).status, 0);
  ASSERT_EQ(Run({"host", "add", "Zeta", "amd64", "nixos", "", "10.0.0.9"}).status, 0);
  // The long system name would widen the OS column if the deleted host were still counted for the
  // widths.
  ASSERT_EQ(Run({"host", "add", "gone", "amd64", "a-very-long-os"}).status, 0);
  SqlExec(db(), std::string("UPDATE host SET geloescht_am=") + kDeleted + " WHERE name='gone'");
  // "müller" is six characters wide though seven bytes long.
  const std::string expected =
      "HOST    ARCH     OS      ROLLE\n"
      "Zeta    amd64    nixos   -\n"
      "alpha   arm64    alpine  -\n"
      "müller  aarch64  Debian  db\n";
  // The output must be the same for each spelling; the cases differ in the warning alone.
  CliResult r = Run(GetParam().args);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, GetParam().err);
  EXPECT_EQ(r.out, expected);
}

// Both spellings are run with and without a surplus word, so they have to agree on the warning as
// well as on the table.
INSTANTIATE_TEST_SUITE_P(
    Spellings, HostListing,
    ::testing::Values(ListingCase{"hosts", {"hosts"}},
                      ListingCase{"hosts with a word", {"hosts", "extra"}, kExtra},
                      ListingCase{"host list", {"host", "list"}},
                      ListingCase{"host list with a word", {"host", "list", "extra"}, kExtra}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
