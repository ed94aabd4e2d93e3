// Finding a live article by service and version or by the beginning of its
// id, as the artikel commands and the operation input address one.
#include <gtest/gtest.h>

#include <string>

#include "store/artikel_queries.h"
#include "support/case_name.h"
#include "support/memory_store.h"

namespace korvane::store {
namespace {

// Two live articles of openssl 3.0.2 (a1 created first), one of nginx, a
// retired nginx 1.24 and an article whose service has a blank.
class ArtikelLookupTest : public test::MemoryStoreTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp only leaves that function; the macro makes this one
    // stop as well instead of going on with an unusable db_.
    ASSERT_NO_FATAL_FAILURE(MemoryStoreTest::SetUp());
    // ab2... is the older openssl article although its id sorts after ab1..., so a lookup that
    // picked by id order would return the wrong one. The prefix "ce" belongs to the retired
    // article alone, while "cd" belongs to a live one.
    ASSERT_TRUE(db_.Exec("INSERT INTO artikel (id,dienst,version,art,erstellt_am) VALUES "
                         "('ab20000000000000000000000000000a','openssl','3.0.2','paket',"
                         "'2024-02-01 00:00:00'),"
                         "('ab10000000000000000000000000000b','openssl','3.0.2','paket',"
                         "'2024-03-01 00:00:00'),"
                         "('cd00000000000000000000000000000c','nginx','1.26','paket',"
                         "'2024-01-01 00:00:00'),"
                         "('ef00000000000000000000000000000d','apache httpd','2.4.62','paket',"
                         "'2024-01-01 00:00:00');"
                         "INSERT INTO artikel (id,dienst,version,art,geloescht_am) VALUES "
                         "('ce00000000000000000000000000000e','nginx','1.24','paket',"
                         "'2024-05-01 00:00:00')")
                    .ok());
  }
};

struct RefCase {
  const char* what;
  std::string ref;
  // One field serves both outcomes, since a 32-digit id cannot be mistaken for a message beginning
  // with "artikel".
  std::string id_or_error;  // the id found, else the message
};

// Takes the rows from ArtikelLookupTest, so each reference is looked up in a freshly filled store.
class ArtikelRef : public ArtikelLookupTest, public ::testing::WithParamInterface<RefCase> {};

TEST_P(ArtikelRef, FindsTheLiveArticleOrSaysWhy) {
  const RefCase& c = GetParam();
  auto id = FindLiveArtikelRef(db_, c.ref);
  // Compares the id on success and the message on failure, so an unexpected error shows its text
  // in the test output.
  EXPECT_EQ(id ? *id : id.error().message(), c.id_or_error);
}

// "apache httpd 2.4.62" can only match when the version is taken from after the last blank; a
// split at the first would look for service "apache". "%" would match every id if it reached a
// LIKE pattern unescaped. "ab" counts the two live openssl articles, and a quote inside the
// reference is escaped with a backslash in the message.
INSTANTIATE_TEST_SUITE_P(
    Refs, ArtikelRef,
    ::testing::Values(
        RefCase{"service and version, first created of two", "openssl 3.0.2",
                "ab20000000000000000000000000000a"},
        RefCase{"service with a blank", "apache httpd 2.4.62", "ef00000000000000000000000000000d"},
        RefCase{"id prefix", "cd", "cd00000000000000000000000000000c"},
        RefCase{"id prefix in capitals", "AB1", "ab10000000000000000000000000000b"},
        RefCase{"whole id", "cd00000000000000000000000000000c", "cd00000000000000000000000000000c"},
        RefCase{"ambiguous prefix", "ab", "artikel \"ab\" mehrdeutig: 2 Treffer"},
        RefCase{"prefix of a retired article only", "ce", "artikel \"ce\" nicht gefunden"},
        RefCase{"retired article by address", "nginx 1.24",
                "artikel \"nginx 1.24\" nicht gefunden"},
        RefCase{"version in other case", "OpenSSL 3.0.2",
                "artikel \"OpenSSL 3.0.2\" nicht gefunden"},
        RefCase{"wildcard is no wildcard", "%", "artikel \"%\" nicht gefunden"},
        RefCase{"service alone", "openssl", "artikel \"openssl\" nicht gefunden"},
        RefCase{"empty", "", "artikel \"\" nicht gefunden"},
        RefCase{"quote escaped", "a\"b 1", "artikel \"a\\\"b 1\" nicht gefunden"}),
    test::NameFromWhat());

// An empty reference is an error for FindLiveArtikelRef but a valid "none given" for the optional
// lookup.
TEST_F(ArtikelLookupTest, OptionalRefAndTwoWordAddress) {
  auto none = FindOptionalArtikelRef(db_, "");
  ASSERT_TRUE(none);
  // Two layers are checked: the call succeeded, and the optional inside it holds nothing.
  EXPECT_FALSE(none->has_value());
  auto found = FindLiveArtikel(db_, "nginx", "1.26");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "cd00000000000000000000000000000c");
  // The retired 1.24 is refused with the same wording as the one-text reference "nginx 1.24",
  // service and version joined by a blank.
  auto missing = FindLiveArtikel(db_, "nginx", "1.24");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "artikel \"nginx 1.24\" nicht gefunden");
}

}  // namespace
}  // namespace korvane::store
