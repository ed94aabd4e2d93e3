// The rows behind the overview: a Row keeps its members in name order, and
// the JSON endpoints' body written straight from a result equals the rows
// that QueryRows reads from it, also for odd results and failing queries.
#include <gtest/gtest.h>

#include <vector>

#include "base/json_write.h"
#include "store/open.h"
#include "support/case_name.h"
#include "web/api_json.h"
#include "web/rows.h"

namespace korvane::web {
namespace {

std::vector<std::string> Names(const Row& row) {
  std::vector<std::string> names;
  for (const auto& [name, value] : row) names.push_back(name);
  return names;
}

TEST(WebRowsTest, RowKeepsMembersInByteOrderOfNames) {
  Row row;
  for (const char* name : {"wann", "Host", "id", "a", "id"})
    row.insert_or_assign(name, name + std::string("!"));
  EXPECT_EQ(Names(row), (std::vector<std::string>{"Host", "a", "id", "wann"}));
  ASSERT_NE(row.find("id"), row.end());
  EXPECT_EQ(row.find("id")->second, "id!");
  EXPECT_EQ(row.find("i"), row.end());
  EXPECT_EQ(row.find("zz"), row.end());
  EXPECT_EQ(Names(Row{{"vpn_ip", "-"}, {"arch", "amd64"}}),
            (std::vector<std::string>{"arch", "vpn_ip"}));
}

// The rows as the page holds them, written member by member.
std::string JsonOfRows(const Rows& rows) {
  std::string out = "[";
  for (const Row& row : rows) {
    out += out.size() > 1 ? ",{" : "{";
    for (const auto& [name, value] : row) {
      if (out.back() != '{') out += ',';
      AppendJsonString(out, name);
      out += ':';
      AppendJsonString(out, value);
    }
    out += '}';
  }
  return out + "]\n";
}

class WebQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Open(":memory:", store::Mode::kShared);
    ASSERT_TRUE(opened) << opened.error().message();
    db_ = std::move(*opened);
  }
  store::Db db_;
};

struct QueryCase {
  const char* what;
  const char* sql;
  const char* json;
};

class WebQueryBody : public WebQueryTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(WebQueryBody, IsTheRowsOfQueryRows) {
  const QueryCase& c = GetParam();
  auto json = QueryJson(db_, c.sql);
  ASSERT_TRUE(json) << c.sql << ": " << json.error().message();
  EXPECT_EQ(*json, c.json) << c.sql;
  RowsResult rows = QueryRows(db_, c.sql);
  ASSERT_TRUE(rows.status.ok()) << c.sql;
  EXPECT_EQ(JsonOfRows(rows.rows), c.json) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, WebQueryBody,
    ::testing::Values(
        QueryCase{"no rows", "SELECT 1 WHERE 0", "[]\n"},
        // Every storage class as text; escaping as in the dump.
        QueryCase{"every storage class",
                  "SELECT NULL AS n, -7 AS i, 2.5 AS r, 1e21 AS e, 'a<b>&\"c' AS t, x'6869' AS b",
                  "[{\"b\":\"hi\",\"e\":\"1e+21\",\"i\":\"-7\",\"n\":\"\",\"r\":\"2.5\",\"t\":"
                  "\"a\\u003cb\\u003e\\u0026\\\"c\"}]\n"},
        // A name that two columns share keeps the last one's value.
        QueryCase{"two columns of one name",
                  "SELECT 1 AS b, 2 AS a, 3 AS b UNION ALL SELECT 4, 5, 6",
                  "[{\"a\":\"2\",\"b\":\"3\"},{\"a\":\"5\",\"b\":\"6\"}]\n"}),
    test::NameFromWhat());

TEST_F(WebQueryTest, FailureAfterSomeRowsIsAnError) {
  // The third row overflows: QueryRows keeps the two rows before it, the
  // JSON body is not made at all.
  const char* sql =
      "WITH n(i) AS (VALUES (1), (2), (3)) "
      "SELECT i, CASE WHEN i < 3 THEN i ELSE abs(-9223372036854775807 - 1) END AS v FROM n";
  RowsResult rows = QueryRows(db_, sql);
  EXPECT_FALSE(rows.status.ok());
  EXPECT_EQ(rows.rows.size(), 2u);
  auto json = QueryJson(db_, sql);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().message(), rows.status.message());
  EXPECT_EQ(json.error().message(), "SQL logic error: integer overflow (1)");

  auto missing = QueryJson(db_, "SELECT * FROM v_host_inventory");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "SQL logic error: no such table: v_host_inventory (1)");
}

}  // namespace
}  // namespace korvane::web
