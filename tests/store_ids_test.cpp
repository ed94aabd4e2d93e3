// Record ids and the lookup of live rows by name.
#include <gtest/gtest.h>

#include <set>

#include "store/ids.h"
#include "store/migrate.h"
#include "store/open.h"

namespace korvane::store {
namespace {

class IdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Open(":memory:");
    ASSERT_TRUE(opened) << opened.error().message();
    db_ = std::move(*opened);
    ASSERT_TRUE(Migrate(db_, SchemaFiles()).status.ok());
  }
  Db db_;
};

TEST_F(IdsTest, NewIdIsRandomLowerHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = NewId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST_F(IdsTest, FindLiveIdFindsLiveRowsByExactName) {
  ASSERT_TRUE(db_.Exec("INSERT INTO verkaeufer (id,name) VALUES ('v1','Shop'),('v2','Shop');"
                       "INSERT INTO host (id,name,arch,os,geloescht_am) VALUES "
                       "('h1','alt','amd64','x','2024-01-01 00:00:00')").ok());
  auto first = FindLiveId(db_, LookupTable::kVerkaeufer, "Shop");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value_or(""), "v1");
  auto empty = FindLiveId(db_, LookupTable::kHost, "");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());

  const std::pair<LookupTable, std::string> missing[] = {
      {LookupTable::kHost, "alt"},  // soft-deleted
      {LookupTable::kVerkaeufer, "shop"},
      {LookupTable::kVerkaeufer, "Shop "},
      {LookupTable::kHost, "a\"b\nc"},
  };
  const std::string expected[] = {"host \"alt\" nicht gefunden", "verkaeufer \"shop\" nicht gefunden",
                                  "verkaeufer \"Shop \" nicht gefunden",
                                  "host \"a\\\"b\\nc\" nicht gefunden"};
  for (size_t i = 0; i < std::size(missing); ++i) {
    auto r = FindLiveId(db_, missing[i].first, missing[i].second);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), expected[i]);
  }
}

TEST(NullIf, EmptyIsNullBlankIsNot) {
  EXPECT_FALSE(NullIf(""));
  EXPECT_EQ(NullIf(" ").value_or("?"), " ");
}

}  // namespace
}  // namespace korvane::store
