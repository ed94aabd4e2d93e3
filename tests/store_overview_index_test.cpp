// The index of the overview's host list: every connection that may write
// the store makes it where it is missing (with the other side indexes), and
// the overview's query then reads that index alone.
#include <gtest/gtest.h>

#include <string>

#include "store/host_queries.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

class OverviewIndexTest : public CliTest {
 protected:
  bool HasIndex() {
    return SqlValue(db(), "SELECT count(*) FROM sqlite_master WHERE name = 'host_overview_idx'") ==
           "1";
  }
};

TEST_F(OverviewIndexTest, AnyCommandThatMayWriteMakesItAgain) {
  InitStore();
  EXPECT_TRUE(HasIndex());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"hosts"},
                                               {"export"},
                                               {"host", "add", "web", "amd64", "debian12"}}) {
    SCOPED_TRACE(args[0]);
    SqlExec(db(), "DROP INDEX host_overview_idx;");
    ASSERT_EQ(Run(args).status, 0);
    EXPECT_TRUE(HasIndex());
  }
}

TEST_F(OverviewIndexTest, TheOverviewReadsOnlyTheIndex) {
  InitStore();
  std::string plan;
  for (const SqlRow& row :
       SqlQuery(db(), "EXPLAIN QUERY PLAN " + std::string(store::kHostOverview)))
    plan += row.back().value_or("") + "\n";
  EXPECT_NE(plan.find("SCAN host USING COVERING INDEX host_overview_idx"), std::string::npos)
      << plan;
}

// A damaged store that lacks the index's table gets no index: the command
// then fails on what it reads itself and names that, not the index.
TEST_F(OverviewIndexTest, AStoreWithoutItsTableGetsNoIndex) {
  InitStore();
  SqlExec(db(), "DROP VIEW v_host_inventory; DROP TABLE host;");
  const CliResult r = Run({"hosts"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: SQL logic error: no such table: v_host_inventory (1)\n");
}

}  // namespace
}  // namespace korvane::test
