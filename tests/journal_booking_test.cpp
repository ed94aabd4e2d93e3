// Booking through the binary: the rows a booking stores, name look-ups among
// live rows, all-or-nothing on failure, and the routing of "vorgang".
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// Feeds booking requests as JSON on standard input to the binary and inspects the two tables
// behind them, vorgang and vorgang_position. SetUp provides the host and seller rows that the
// names in a request are resolved against. Successful bookings are read back column by column, and
// the printed short id is compared with the stored one. Failures go through ExpectRejected, which
// demands that both tables are still empty, so it only fits a test that has booked nothing before.
class VorgangBookingTest : public CliTest {
 protected:
  // Fixed ids let the tests state which row a name resolved to. "alt" exists only as a deleted
  // host, and "Shop" exists twice to show which of two equal names is taken.
  void SetUp() override {
    InitStore();
    SqlExec(db(),
            "INSERT INTO host (id,name,arch,os) VALUES ('h-live','web-01','amd64','debian');"
            "INSERT INTO host (id,name,arch,os,geloescht_am) VALUES "
            "('h-gone','alt','amd64','debian','2025-01-01 00:00:00');"
            "INSERT INTO verkaeufer (id,name) VALUES ('k-first','Shop'),('k-second','Shop');");
  }
  // A failed run: its message alone on standard error, nothing stored or printed.
  void ExpectRejected(const CliResult& r, const std::string& message) {
    // Callers pass the message without its "fehler: " prefix and line feed.
    ExpectRefused(r, "fehler: " + message + "\n");
    EXPECT_EQ(RowCount(db(), "vorgang"), "0");
    EXPECT_EQ(RowCount(db(), "vorgang_position"), "0");
  }
};

// Covers given and defaulted values in one booking. Words after "add" are ignored, and of the two
// sellers named "Shop" the booking must take k-first.
TEST_F(VorgangBookingTest, StoresOperationAndItemsInOrder) {
  CliResult r = Run({"vorgang", "add", "extra", "words"}, R"({
    "typ": "update", "dienst": "nginx", "admin": "jo", "host": "web-01", "verkaeufer": "Shop",
    "positionen": [
      {"art": "material", "inhalt": "erst", "hash": "sha256:0011"},
      {"art": "dienstleistung", "inhalt": "dann", "status": "ok", "hash": ""},
      {"art": "material", "inhalt": "zuletzt"}
    ]})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = SqlQuery(db(),
                       "SELECT id,typ,dienst,admin,status,host_id,verkaeufer_id,"
                       "von_artikel_id,geloescht_am FROM vorgang");
  ASSERT_EQ(rows.size(), 1u);
  // A NULL id turns into "" here, so the length check below reports it.
  const std::string id = rows[0][0].value_or("");
  EXPECT_EQ(r.out, "Vorgang gebucht: " + id.substr(0, 12) + " (3 Position(en), status=laufend)\n");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The request names no status for the operation, so "laufend" is the default being checked.
  EXPECT_EQ(rows[0], (SqlRow{id, "update", "nginx", "jo", "laufend", "h-live", "k-first",
                             std::nullopt, std::nullopt}));

  // Sorting by rowid gives the order of insertion, so the numbers 1 to 3 are compared with the
  // order in the request. typeof is asked for because the values arrive here as text, where 1 and
  // '1' look alike.
  auto items = SqlQuery(db(),
                        "SELECT vorgang_id,typeof(reihenfolge),reihenfolge,art,inhalt,"
                        "status,hash FROM vorgang_position ORDER BY rowid");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (SqlRow{id, "integer", "1", "material", "erst", "offen", "sha256:0011"}));
  // A given status is kept, and an empty hash is stored as NULL, just like the missing one of item
  // 3. Items without a status become "offen".
  EXPECT_EQ(items[1], (SqlRow{id, "integer", "2", "dienstleistung", "dann", "ok", std::nullopt}));
  EXPECT_EQ(items[2], (SqlRow{id, "integer", "3", "material", "zuletzt", "offen", std::nullopt}));
}

TEST_F(VorgangBookingTest, WithoutHostSellerAndItems) {
  CliResult r = Run({"vorgang", "add"}, R"({"typ":"reconfig","dienst":"d","admin":"a"})");
  ASSERT_EQ(r.status, 0) << r.err;
  // Finds the row only if both references are really NULL. An empty string in either column would
  // leave id without a value.
  auto id =
      SqlValue(db(), "SELECT id FROM vorgang WHERE host_id IS NULL AND verkaeufer_id IS NULL");
  ASSERT_TRUE(id);
  EXPECT_EQ(r.out, "Vorgang gebucht: " + id->substr(0, 12) + " (0 Position(en), status=laufend)\n");
  EXPECT_EQ(RowCount(db(), "vorgang_position"), "0");
}

// Two valid items precede the faulty one, so storing items as they are read would leave traces.
// Items are numbered from 1 in the message.
TEST_F(VorgangBookingTest, FaultyThirdItemStoresNothing) {
  ExpectRejected(Run({"vorgang", "add"}, R"({"typ":"install","dienst":"d","admin":"a",
      "positionen":[{"art":"material","inhalt":"1"},{"art":"material","inhalt":"2"},
                    {"art":"material","inhalt":""}]})"),
                 "position 3: inhalt fehlt");
}

TEST_F(VorgangBookingTest, StoreFailureAtThirdItemRollsBackEverything) {
  // The request itself is valid and fails only inside the database. RAISE(ABORT) undoes just the
  // failing statement, so the rows inserted before it vanish only if the booking rolls back its
  // whole transaction.
  SqlExec(db(),
          "CREATE TRIGGER kaputt BEFORE INSERT ON vorgang_position "
          "WHEN NEW.reihenfolge = 3 BEGIN SELECT RAISE(ABORT, 'kaputt'); END;");
  ExpectRejected(Run({"vorgang", "add"}, R"({"typ":"install","dienst":"d","admin":"a",
      "positionen":[{"art":"material","inhalt":"1"},{"art":"material","inhalt":"2"},
                    {"art":"material","inhalt":"3"}]})"),
                 "constraint failed: kaputt (1811)");
}

TEST_F(VorgangBookingTest, NamesMustBeLiveRows) {
  // An unfinished JSON object ending in a comma. Each call below appends its names and the closing
  // brace.
  const std::string head = R"({"typ":"install","dienst":"d","admin":"a",)";
  // The host is looked up first: with both names unknown the host is named.
  ExpectRejected(Run({"vorgang", "add"}, head + R"("host":"alt","verkaeufer":"nix"})"),
                 R"(host "alt" nicht gefunden)");
  ExpectRejected(Run({"vorgang", "add"}, head + R"("host":"WEB-01"})"),
                 R"(host "WEB-01" nicht gefunden)");
  // The JSON escapes decode to a real quote and line feed, and the message escapes them again to
  // stay on one line.
  ExpectRejected(Run({"vorgang", "add"}, head + R"("host":"web-01","verkaeufer":"a\"b\nc"})"),
                 R"(verkaeufer "a\"b\nc" nicht gefunden)");
}

// Words after "vorgang" that name no subcommand, or too few of them.
struct RoutingCase {
  const char* what;
  std::vector<std::string> args;
  std::string message;
};

class VorgangRouting : public VorgangBookingTest,
                       public ::testing::WithParamInterface<RoutingCase> {};

// Valid JSON is supplied each time, so only the words can be the reason for the refusal.
TEST_P(VorgangRouting, IsRefused) {
  const RoutingCase& c = GetParam();
  ExpectRejected(Run(c.args, R"({"typ":"install","dienst":"d","admin":"a"})"), c.message);
}

// The empty subcommand is reported as unknown, not as missing, which is why its message ends in a
// blank.
INSTANTIATE_TEST_SUITE_P(
    Words, VorgangRouting,
    ::testing::Values(
        RoutingCase{"no subcommand",
                    {"vorgang"},
                    "usage: vorgang <add (JSON von stdin) | list | show <id>>"},
        RoutingCase{"show without id", {"vorgang", "show"}, "usage: vorgang show <id>"},
        RoutingCase{"capitalised subcommand", {"vorgang", "Add"}, "unbekannt: vorgang Add"},
        RoutingCase{"empty subcommand", {"vorgang", ""}, "unbekannt: vorgang "}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
