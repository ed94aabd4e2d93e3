// Record ids and the lookup of live rows by name.
#include <gtest/gtest.h>

#include <set>

#include "store/ids.h"
#include "support/case_name.h"
#include "support/memory_store.h"

namespace korvane::store {
namespace {

using IdsTest = test::MemoryStoreTest;

// Checks the ids given to new rows and the lookups that turn a name into the id of a row not
// marked deleted. The fixtures build on one another: each SetUp runs the one below it and then
// inserts its rows by SQL into db_, where the lookups under test find them. Value tables supply
// the names that must fail, with the whole message, and rows in different stored orders.
TEST_F(IdsTest, NewIdIsRandomLowerHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = NewId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  // The set drops repeats, so one id drawn twice among the hundred would leave 99 here.
  EXPECT_EQ(seen.size(), 100u);
}

// Two live sellers "Shop" and a soft-deleted host "alt".
class FindLiveIdTest : public IdsTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function; the macro makes this one
    // return too, before it uses db_.
    ASSERT_NO_FATAL_FAILURE(IdsTest::SetUp());
    ASSERT_TRUE(db_.Exec("INSERT INTO verkaeufer (id,name) VALUES ('v1','Shop'),('v2','Shop');"
                         "INSERT INTO host (id,name,arch,os,geloescht_am) VALUES "
                         "('h1','alt','amd64','x','2024-01-01 00:00:00')")
                    .ok());
  }
};

TEST_F(FindLiveIdTest, FindsLiveRowsByExactName) {
  // The result has two layers: the outer one holds an error or an answer, the inner one an id or
  // none. "Shop" fits v1 and v2, and v1 must win.
  auto first = FindLiveId(db_, LookupTable::kVerkaeufer, "Shop");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value_or(""), "v1");
  // An empty name is a valid question with the answer "no id", whereas a name that is not found is
  // an error.
  auto empty = FindLiveId(db_, LookupTable::kHost, "");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
}

struct MissingNameCase {
  const char* what;
  LookupTable table;
  std::string name;
  std::string expected;
};

class FindLiveIdMissing : public FindLiveIdTest,
                          public ::testing::WithParamInterface<MissingNameCase> {};

TEST_P(FindLiveIdMissing, NamesWhatItLookedFor) {
  const MissingNameCase& c = GetParam();
  auto r = FindLiveId(db_, c.table, c.name);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), c.expected);
}

// The row "alt" exists but has geloescht_am set, and "shop" and "Shop " differ from the stored
// "Shop" only by case and by one blank, so the lookup may neither fold nor trim. In the last case
// the message must show the quote and the line feed escaped, which keeps it on one line.
INSTANTIATE_TEST_SUITE_P(
    Names, FindLiveIdMissing,
    ::testing::Values(MissingNameCase{"soft deleted", LookupTable::kHost, "alt",
                                      "host \"alt\" nicht gefunden"},
                      MissingNameCase{"other case", LookupTable::kVerkaeufer, "shop",
                                      "verkaeufer \"shop\" nicht gefunden"},
                      MissingNameCase{"trailing blank", LookupTable::kVerkaeufer, "Shop ",
                                      "verkaeufer \"Shop \" nicht gefunden"},
                      MissingNameCase{"quote and line feed", LookupTable::kHost, "a\"b\nc",
                                      "host \"a\\\"b\\nc\" nicht gefunden"}),
    test::NameFromWhat());

// Copies of a store hold rows of one name in different physical orders; every
// copy must pick the one created first, then the one with the smallest id.
struct SeveralCase {
  const char* what;
  // Pasted unquoted after VALUES, so it must be a valid list of tuples without a closing
  // semicolon.
  const char* rows;  // (id, name, erstellt_am) in the order they are stored
  const char* expected;
};

class SeveralLiveRowsOfOneName : public IdsTest,
                                 public ::testing::WithParamInterface<SeveralCase> {};

TEST_P(SeveralLiveRowsOfOneName, ResolveAlikeInEveryCopy) {
  const SeveralCase& c = GetParam();
  for (const char* table : {"verkaeufer", "hersteller", "lieferant"}) {
    // The DELETE leaves the case's rows alone in the table. The UPDATE marks v2 as deleted, which
    // touches a row only in the case that stores a v2.
    ASSERT_TRUE(db_.Exec(std::string("DELETE FROM ") + table + "; INSERT INTO " + table +
                         " (id,name,erstellt_am) VALUES " + c.rows + ";" + " UPDATE " + table +
                         " SET geloescht_am='2025-02-01 00:00:00' WHERE id='v2'")
                    .ok());
  }
  for (LookupTable table :
       {LookupTable::kVerkaeufer, LookupTable::kHersteller, LookupTable::kLieferant}) {
    auto found = FindLiveIdByName(db_, table, "Shop");
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(*found, c.expected) << TableName(table);
  }
}

// In the first case storage order would give v9, but v5 was created a day earlier. In the third,
// v2 is the oldest row, yet its deletion leaves v3.
INSTANTIATE_TEST_SUITE_P(
    Orders, SeveralLiveRowsOfOneName,
    ::testing::Values(
        SeveralCase{"the first created is stored last",
                    "('v9','Shop','2025-01-02 00:00:00'),('v5','Shop','2025-01-01 00:00:00')",
                    "v5"},
        SeveralCase{"equal creation times: the smallest id",
                    "('v9','Shop','2025-01-01 00:00:00'),('v1','Shop','2025-01-01 00:00:00')",
                    "v1"},
        SeveralCase{"a deleted row created earlier does not count",
                    "('v3','Shop','2025-01-02 00:00:00'),('v2','Shop','2024-01-01 00:00:00')",
                    "v3"}),
    test::NameFromWhat());

// Secret references of one service and name: two without host (s5 created
// first), one on host "web", and a deleted one "alt" on "web".
class SecretIdTest : public IdsTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(IdsTest::SetUp());
    ASSERT_TRUE(
        db_.Exec("INSERT INTO host (id,name,arch,os) VALUES ('h1','web','amd64','x');"
                 "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,erstellt_am) VALUES "
                 "('s9',NULL,'pg','login','v','2025-01-02 00:00:00'),"
                 "('s5',NULL,'pg','login','v','2025-01-01 00:00:00'),"
                 "('s1','h1','pg','login','v','2025-01-03 00:00:00'),"
                 "('s0','h1','pg','alt','v','2025-01-03 00:00:00');"
                 "UPDATE secret_ref SET geloescht_am='2025-02-01 00:00:00' WHERE id='s0'")
            .ok());
  }
};

TEST_F(SecretIdTest, ByHostServiceAndName) {
  // An empty host selects the references whose host_id is NULL, not those of every host. That
  // leaves s9 and s5, and s5 is a day older.
  auto no_host = FindLiveSecretId(db_, "", "pg", "login");
  ASSERT_TRUE(no_host) << no_host.error().message();
  EXPECT_EQ(*no_host, "s5");
  auto on_host = FindLiveSecretId(db_, "web", "pg", "login");
  ASSERT_TRUE(on_host) << on_host.error().message();
  EXPECT_EQ(*on_host, "s1");
}

struct MissingSecretCase {
  const char* what;
  std::string host, name;
  std::string expected;
};

class SecretIdMissing : public SecretIdTest,
                        public ::testing::WithParamInterface<MissingSecretCase> {};

TEST_P(SecretIdMissing, NamesWhatItLookedFor) {
  const MissingSecretCase& c = GetParam();
  auto r = FindLiveSecretId(db_, c.host, "pg", c.name);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), c.expected);
}

// A missing reference is named as service/name, and the host is added only if one was given. An
// unknown host is reported itself, before any word about the reference "login", which does exist
// elsewhere.
INSTANTIATE_TEST_SUITE_P(
    References, SecretIdMissing,
    ::testing::Values(
        MissingSecretCase{"deleted on the host", "web", "alt",
                          "secret_ref \"pg/alt\" auf host \"web\" nicht gefunden"},
        MissingSecretCase{"without host", "", "alt", "secret_ref \"pg/alt\" nicht gefunden"},
        MissingSecretCase{"unknown host", "db", "login", "host \"db\" nicht gefunden"}),
    test::NameFromWhat());

TEST(NullIf, EmptyIsNullBlankIsNot) {
  EXPECT_FALSE(NullIf(""));
  // Had the blank become null, value_or would give "?" and the comparison would fail.
  EXPECT_EQ(NullIf(" ").value_or("?"), " ");
}

}  // namespace
}  // namespace korvane::store
