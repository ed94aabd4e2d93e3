// A listing whose rows cannot be read fails with the store's error and writes
// none of the lines it held back: no half table reaches the output.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

struct FailureCase {
  const char* what;
  std::vector<std::string> args;
  // Makes reading the rows fail at the row named "b", after the row "a"
  // (where the statement does not sort first).
  std::string sabotage;
};

class ListingFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ListingFailure, ReadErrorWritesNoHeldLine) {
  const FailureCase& c = GetParam();
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  ASSERT_EQ(RunKorvane({"host", "add", "a", "amd64", "os"}, options).status, 0);
  ASSERT_EQ(RunKorvane({"host", "add", "b", "amd64", "os"}, options).status, 0);
  SqlExec(dir / "korvane.db", c.sabotage);
  ExpectRefused(RunKorvane(c.args, options), "fehler: SQL logic error: malformed JSON (1)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ListingFailure,
    ::testing::Values(
        FailureCase{"hosts",
                    {"hosts"},
                    "DROP VIEW v_host_inventory;"
                    "CREATE VIEW v_host_inventory AS SELECT name, arch, os,"
                    " CASE WHEN name='b' THEN json('{') END AS rolle FROM host;"},
        FailureCase{
            "secret list",
            {"secret", "list"},
            "DROP VIEW v_secret_inventory;"
            "CREATE VIEW v_secret_inventory AS SELECT NULL AS host, 'd' AS dienst, name AS secret,"
            " CASE WHEN name='b' THEN json('{') END AS zweck, 's' AS speicher, NULL AS rotiert_am"
            " FROM host;"},
        FailureCase{"lieferant list",
                    {"lieferant", "list"},
                    "DROP TABLE lieferant;"
                    "CREATE VIEW lieferant AS SELECT name, CASE WHEN name='b' THEN json('{') END "
                    "AS kommentar,"
                    " NULL AS geloescht_am FROM host;"}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
