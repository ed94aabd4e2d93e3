// A listing whose rows cannot be read fails with the store's error and writes
// none of the lines it held back: no half table reaches the output.
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

class ListingFailureTest : public CliTest {};

TEST_F(ListingFailureTest, ReadErrorWritesNoHeldLine) {
  struct Case {
    std::vector<std::string> args;
    // Makes reading the rows fail at the row named "b", after the row "a"
    // (where the statement does not sort first).
    std::string sabotage;
  };
  const Case cases[] = {
      {{"hosts"},
       "DROP VIEW v_host_inventory;"
       "CREATE VIEW v_host_inventory AS SELECT name, arch, os,"
       " CASE WHEN name='b' THEN json('{') END AS rolle FROM host;"},
      {{"secret", "list"},
       "DROP VIEW v_secret_inventory;"
       "CREATE VIEW v_secret_inventory AS SELECT NULL AS host, 'd' AS dienst, name AS secret,"
       " CASE WHEN name='b' THEN json('{') END AS zweck, 's' AS speicher, NULL AS rotiert_am"
       " FROM host;"},
      {{"lieferant", "list"},
       "DROP TABLE lieferant;"
       "CREATE VIEW lieferant AS SELECT name, CASE WHEN name='b' THEN json('{') END AS kommentar,"
       " NULL AS geloescht_am FROM host;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir dir;
    RunOptions options;
    options.cwd = dir.path();
    ASSERT_EQ(RunKorvane({"host", "add", "a", "amd64", "os"}, options).status, 0);
    ASSERT_EQ(RunKorvane({"host", "add", "b", "amd64", "os"}, options).status, 0);
    SqlExec(dir / "korvane.db", c.sabotage);
    CliResult r = RunKorvane(c.args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "fehler: SQL logic error: malformed JSON (1)\n");
  }
}

}  // namespace
}  // namespace korvane::test
