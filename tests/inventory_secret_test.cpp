// The secret-reference commands from the shell: the host looked up among
// live hosts, argument shapes, errors that store nothing, and the listing.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// A store with a live "web-01" that replaced a deleted host of the same
// name, and a host "gone" that is deleted.
class SecretTest : public CliTest {
 protected:
  // Leaves three host rows: a deleted "web-01" (os "old"), a live "web-01" (os "new") and a
  // deleted "gone". The os values serve to tell the two namesakes apart.
  void SetUp() override {
    InitStore();
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "old"}).status, 0);
    // Matches by name alone, so it has to run before the second add. Run later, it would mark both
    // "web-01" rows as deleted.
    SqlExec(db(), "UPDATE host SET geloescht_am='2025-01-01 00:00:00' WHERE name='web-01'");
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "new"}).status, 0);
    ASSERT_EQ(Run({"host", "add", "gone", "amd64", "os"}).status, 0);
    SqlExec(db(), "UPDATE host SET geloescht_am='2025-01-01 00:00:00' WHERE name='gone'");
    // The name is on two rows by now, so os='new' is what picks the live one.
    live_web01_ = *SqlValue(db(), "SELECT id FROM host WHERE name='web-01' AND os='new'");
  }
  // Id of the live "web-01", compared with the stored host_id. The name cannot show which of the
  // two namesakes a reference points to.
  std::string live_web01_;
};

// words[0] is the host, and "" there means no host. In stored, {} stands for SQL NULL, which
// differs from the empty string "".
struct AddCase {
  const char* what;
  std::vector<std::string> words;  // after "secret add"
  SqlRow stored;                   // host name, dienst, name, speicher, zweck
};

// Takes its parameter through WithParamInterface because the fixture already brings the gtest Test
// base. TestWithParam would add a second one.
class SecretAdd : public SecretTest, public ::testing::WithParamInterface<AddCase> {};

// Runs one add, takes the short id from its output and uses that to read the stored row back.
// Message and database are therefore checked against the same reference.
TEST_P(SecretAdd, TakesOptionalPurposeByPosition) {
  const AddCase& c = GetParam();
  std::vector<std::string> args = {"secret", "add"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  CliResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string short_id = ShortIdOf(r.out);
  // With an empty short id the LIKE below would become '%' and match any row, so the test stops
  // here.
  ASSERT_FALSE(short_id.empty()) << r.out;
  // The host is never shown.
  EXPECT_EQ(r.out, "Secret-Referenz angelegt: " + c.words[1] + "/" + c.words[2] + " -> " +
                       c.words[3] + " (" + short_id + ")\n");
  // The LEFT JOIN keeps a reference whose host_id is NULL. A plain join would drop it, and the
  // cases without a host would find no row.
  auto rows = SqlQuery(db(),
                       "SELECT h.name, s.dienst, s.name, s.speicher, s.zweck, s.host_id, "
                       "s.rotiert_am, s.geloescht_am FROM secret_ref s "
                       "LEFT JOIN host h ON h.id = s.host_id WHERE s.id LIKE '" +
                           short_id + "%'");
  ASSERT_EQ(rows.size(), 1u);
  // Columns 0 to 4 are those listed in AddCase::stored. The remaining three, host_id and the two
  // time marks, are checked one by one below.
  EXPECT_EQ(SqlRow(rows[0].begin(), rows[0].begin() + 5), c.stored);
  // An empty host word must be stored as NULL, and "web-01" must resolve to the live row's id, not
  // to the deleted namesake's.
  const std::optional<std::string> host_id =
      c.words[0].empty() ? std::nullopt : std::optional(live_web01_);
  EXPECT_EQ(rows[0][5], host_id);
  EXPECT_EQ(rows[0][6], std::nullopt);
  EXPECT_EQ(rows[0][7], std::nullopt);
}

// Words past the purpose are ignored ("x", "y"). An empty purpose becomes NULL, while an empty
// service, name or store place is accepted and kept as "". The last case shows both: only host and
// purpose turn into NULL.
INSTANTIATE_TEST_SUITE_P(
    Words, SecretAdd,
    ::testing::Values(AddCase{"without host",
                              {"", "smtp", "relay", "pass-store"},
                              {{}, "smtp", "relay", "pass-store", {}}},
                      AddCase{"on a host with purpose and more words",
                              {"web-01", "postgres", "app", "vault:kv/db", "backup", "x", "y"},
                              {"web-01", "postgres", "app", "vault:kv/db", "backup"}},
                      AddCase{"an empty purpose",
                              {"web-01", "postgres", "ro", "vault:kv/ro", ""},
                              {"web-01", "postgres", "ro", "vault:kv/ro", {}}},
                      AddCase{"every word empty", {"", "", "", ""}, {{}, "", "", "", {}}}),
    NameFromWhat());

// RefusalCase::err holds the bare message. The test adds the "fehler: " prefix and the line feed.
class SecretBadInput : public SecretTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each case starts with one stored reference, so a count of 1 afterwards shows both that nothing
// was added and that the first one survived.
TEST_P(SecretBadInput, FailsAndStoresNothing) {
  const RefusalCase& c = GetParam();
  // Also the row that the "taken service and name" case collides with: same host, service and
  // name, only the store place differs.
  ASSERT_EQ(Run({"secret", "add", "web-01", "postgres", "app", "vault"}).status, 0);
  ExpectRefused(Run(c.args), "fehler: " + c.err + "\n");
  EXPECT_EQ(RowCount(db(), "secret_ref"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Args, SecretBadInput,
    ::testing::Values(
        RefusalCase{"secret alone",
                    {"secret"},
                    "usage: secret <list | add <host> <dienst> <name> <speicher> [zweck]>"},
        RefusalCase{"capitalised subcommand", {"secret", "List"}, "unbekannt: secret List"},
        RefusalCase{"add without speicher",
                    {"secret", "add", "web-01", "postgres", "app"},
                    "usage: secret add <host> <dienst> <name> <speicher> [zweck]"},
        RefusalCase{"host in other case",
                    {"secret", "add", "Web-01", "a", "b", "c"},
                    "host \"Web-01\" nicht gefunden"},
        RefusalCase{"host with a blank",
                    {"secret", "add", "web-01 ", "a", "b", "c"},
                    "host \"web-01 \" nicht gefunden"},
        RefusalCase{"retired host",
                    {"secret", "add", "gone", "a", "b", "c"},
                    "host \"gone\" nicht gefunden"},
        RefusalCase{"host with quote, backslash and line feed",
                    {"secret", "add", "we\"b\\\n01", "a", "b", "c"},
                    "host \"we\\\"b\\\\\\n01\" nicht gefunden"},
        RefusalCase{
            "taken service and name on the host",
            {"secret", "add", "web-01", "postgres", "app", "elsewhere"},
            "constraint failed: UNIQUE constraint failed: secret_ref.host_id, secret_ref.dienst, "
            "secret_ref.name (2067)"}),
    NameFromWhat());

// The unique key covers host, service and name. SQLite treats NULLs in such a key as distinct, so
// references without a host never collide with each other.
TEST_F(SecretTest, SameServiceAndNameWithoutHostOrOnOtherHosts) {
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "os"}).status, 0);
  // The empty host is listed twice on purpose: the second add repeats the first one word for word
  // and must still succeed.
  for (const char* host : {"", "", "web-01", "db-01"}) {
    CliResult r = Run({"secret", "add", host, "smtp", "relay", "store"});
    EXPECT_EQ(r.status, 0) << host << ": " << r.err;
  }
  EXPECT_EQ(RowCount(db(), "secret_ref"), "4");
}

// The fixture's hosts alone produce no lines. The header still appears, followed by the
// placeholder.
TEST_F(SecretTest, EmptyListing) {
  EXPECT_EQ(Run({"secret", "list"}).out,
            "HOST  DIENST  NAME  ZWECK  SPEICHER  ROTIERT\n(keine Secret-Referenzen)\n");
}

// References are added out of order, so the expected table proves the sorting: for web-01, nginx
// comes before postgres although it was added later. The reference without a host comes first, and
// NULL columns print as "-".
TEST_F(SecretTest, ListingShowsLiveReferencesByHostServiceName) {
  ASSERT_EQ(Run({"host", "add", "db-01", "arm64", "os"}).status, 0);
  ASSERT_EQ(Run({"host", "add", "old", "arm64", "os"}).status, 0);
  ASSERT_EQ(Run({"secret", "add", "web-01", "postgres", "app", "vault:kv/app", "login"}).status, 0);
  // The umlaut takes two bytes but one column. The widest entry counts 18 characters, so the
  // column is 20 wide with its gap of two; counting bytes would shift the other rows.
  ASSERT_EQ(Run({"secret", "add", "web-01", "nginx", "tls", "/etc/ssl/schlüssel"}).status, 0);
  ASSERT_EQ(Run({"secret", "add", "db-01", "postgres", "admin", "vault:kv/admin"}).status, 0);
  ASSERT_EQ(Run({"secret", "add", "", "smtp", "relay", "pass"}).status, 0);
  ASSERT_EQ(Run({"secret", "add", "old", "ssh", "key", "keepass"}).status, 0);
  ASSERT_EQ(Run({"secret", "add", "web-01", "redis", "dropped", "pass"}).status, 0);
  // Runs after the adds because a deleted host is refused by "secret add", so "old" can only be
  // retired once its reference exists.
  SqlExec(db(),
          "UPDATE secret_ref SET rotiert_am='2025-03-01 12:00:00' WHERE name='admin';"
          "UPDATE secret_ref SET geloescht_am='2025-01-01 00:00:00' WHERE name='dropped';"
          "UPDATE host SET geloescht_am='2025-01-01 00:00:00' WHERE name='old';");
  // A reference of a deleted host keeps showing its host's name.
  EXPECT_EQ(Run({"secret", "list", "extra"}).out,
            "HOST    DIENST    NAME   ZWECK  SPEICHER            ROTIERT\n"
            "-       smtp      relay  -      pass                -\n"
            "db-01   postgres  admin  -      vault:kv/admin      2025-03-01 12:00:00\n"
            "old     ssh       key    -      keepass             -\n"
            "web-01  nginx     tls    -      /etc/ssl/schlüssel  -\n"
            "web-01  postgres  app    login  vault:kv/app        -\n");
}

}  // namespace
}  // namespace korvane::test
