// The index of the overview's host list: a command that writes the store
// makes it where it is missing, one that only reads leaves the store as it
// is, and the overview's query then reads that index alone.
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

TEST_F(OverviewIndexTest, WritingCommandsMakeItReadingOnesDoNot) {
  InitStore();
  EXPECT_TRUE(HasIndex());
  SqlExec(db(), "DROP INDEX host_overview_idx;");
  const struct {
    std::vector<std::string> args;
    bool makes;
  } cases[] = {
      {{"hosts"}, false},
      {{"export"}, false},
      {{"host", "add", "web", "amd64", "debian12"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ASSERT_EQ(Run(c.args).status, 0);
    EXPECT_EQ(HasIndex(), c.makes);
  }
  // A store that holds it is left as it is.
  ASSERT_EQ(Run({"host", "add", "db", "amd64", "debian12"}).status, 0);
  EXPECT_TRUE(HasIndex());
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

}  // namespace
}  // namespace korvane::test
