// The sync's bucket cache: the triggers put a row into the bucket that the
// program's BucketOf names, whatever the id; a write marks just that bucket
// stale; an id without a bucket, or a trigger gone, leaves the table
// without a cache that counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/io.h"
#include "replication/bucket_cache.h"
#include "replication/catalogue.h"
#include "replication/import.h"
#include "replication/tuning.h"
#include "store/change.h"
#include "store/migrate.h"
#include "store/open.h"
#include "support/case_name.h"
#include "support/cli.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

using replication::BucketOf;
using replication::Buckets;
using replication::BucketSum;

const replication::SyncTable& Hersteller() {
  for (const replication::SyncTable& table : replication::kSyncTables) {
    if (table.name == "hersteller") return table;
  }
  std::abort();
}

class BucketCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = store::Open(dir_ / "k.db", store::Mode::kWrite);
    ASSERT_TRUE(db) << db.error().message();
    db_ = std::move(*db);
    ASSERT_TRUE(store::Migrate(db_, store::SchemaFiles()).status.ok());
  }
  // Keeps the given buckets as the table's whole cache.
  void Keep(const Buckets& buckets) {
    Status st = store::InWriteTransaction(
        db_, [&] { return replication::WriteBuckets(db_, Hersteller(), buckets, true); });
    ASSERT_TRUE(st.ok()) << st.message();
  }
  void Exec(const std::string& sql) {
    Status st = db_.Exec(sql);
    ASSERT_TRUE(st.ok()) << st.message() << "\n" << sql;
  }
  void AddHersteller(const std::string& id_sql, const std::string& name) {
    Exec("INSERT INTO hersteller (id, name) VALUES (" + id_sql + ", '" + name + "')");
  }
  std::optional<Buckets> Kept() {
    auto kept = replication::ReadBuckets(db_, Hersteller());
    EXPECT_TRUE(kept) << kept.error().message();
    return kept ? *kept : std::nullopt;
  }

  TempDir dir_;
  store::Db db_;
};

struct IdCase {
  const char* what;
  std::string id_sql;  // the id as SQL
  std::string id;      // its bytes
  std::string bucket;  // BucketOf: empty for an id without one
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.what; }

class BucketOfIds : public BucketCacheTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(BucketOfIds, TriggersFileTheRowWhereBucketOfSays) {
  const IdCase& c = GetParam();
  EXPECT_EQ(BucketOf(c.id), c.bucket);
  Keep({});
  AddHersteller(c.id_sql, "h");
  std::optional<Buckets> kept = Kept();
  if (c.bucket.empty()) {
    EXPECT_FALSE(kept) << "a cache that counts for an id without a bucket";
    return;
  }
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ(kept->begin()->first, c.bucket);
  EXPECT_FALSE(kept->begin()->second) << "a bucket just written must be stale";
}

INSTANTIATE_TEST_SUITE_P(Ids, BucketOfIds,
                         ::testing::Values(IdCase{"hex", "'3fa9c0'", "3fa9c0", "3f"},
                                           IdCase{"two_characters", "'ab'", "ab", "ab"},
                                           IdCase{"umlauts", "'\xc3\xa4\xc3\xb6x'",
                                                  "\xc3\xa4\xc3\xb6x", "\xc3\xa4\xc3\xb6"},
                                           IdCase{"four_byte_character", "'\xf0\x9f\x90\xb1z9'",
                                                  "\xf0\x9f\x90\xb1z9", "\xf0\x9f\x90\xb1z"},
                                           IdCase{"one_character", "'a'", "a", ""},
                                           IdCase{"not_utf8", "CAST(X'61ff62' AS TEXT)",
                                                  "a\xff"
                                                  "b",
                                                  ""},
                                           IdCase{"a_number_is_stored_as_text", "12345", "12345",
                                                  "12"}),
                         NameFromWhat());

TEST_F(BucketCacheTest, AWriteMarksOnlyItsOwnBucketStale) {
  AddHersteller("'aa01'", "eins");
  AddHersteller("'bb01'", "zwei");
  const BucketSum sum{1, 7, 9};
  Keep({{"aa", sum}, {"bb", sum}});
  ASSERT_EQ(Kept(), (Buckets{{"aa", sum}, {"bb", sum}}));

  Exec("UPDATE hersteller SET kommentar = 'x' WHERE id = 'aa01'");
  EXPECT_EQ(Kept(), (Buckets{{"aa", std::nullopt}, {"bb", sum}}));
  // A fresh sum for the bucket; a bucket of no rows goes.
  Status st = store::InWriteTransaction(db_, [&] {
    return replication::WriteBuckets(db_, Hersteller(), {{"aa", sum}, {"bb", BucketSum{}}}, false);
  });
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(Kept(), (Buckets{{"aa", sum}}));

  // A new id, a deletion, an id changed: the buckets on both sides of it.
  Exec("INSERT INTO hersteller (id, name) VALUES ('cc01', 'drei')");
  Exec("DELETE FROM hersteller WHERE id = 'bb01'");
  EXPECT_EQ(Kept(), (Buckets{{"aa", sum}, {"bb", std::nullopt}, {"cc", std::nullopt}}));
  st = store::InWriteTransaction(db_, [&] {
    return replication::WriteBuckets(db_, Hersteller(), {{"bb", BucketSum{}}, {"cc", sum}}, false);
  });
  ASSERT_TRUE(st.ok()) << st.message();
  Exec("UPDATE hersteller SET id = 'dd01' WHERE id = 'aa01'");
  EXPECT_EQ(Kept(), (Buckets{{"aa", std::nullopt}, {"cc", sum}, {"dd", std::nullopt}}));
}

TEST_F(BucketCacheTest, CountsOnlyWithItsTriggersAndMark) {
  EXPECT_FALSE(Kept()) << "a store that never synced";
  Keep({{"aa", BucketSum{1, 2, 3}}});
  EXPECT_TRUE(Kept());
  Exec("DROP TRIGGER sync_bucket_hersteller_update");
  EXPECT_FALSE(Kept()) << "writes would go unmarked";
  Keep({{"aa", BucketSum{1, 2, 3}}});
  EXPECT_TRUE(Kept()) << "a whole write makes the triggers again";
  Exec("DELETE FROM sync_bucket WHERE bucket = '*'");
  EXPECT_FALSE(Kept()) << "without the mark a missing bucket may hold rows";
}

// The sync writes what it read in the transaction that read it: once
// another connection committed a write since, SQLite refuses the write, so
// no sum read before that write can be kept as current after it.
TEST_F(BucketCacheTest, SumsReadBeforeAnotherWriteAreNotKept) {
  AddHersteller("'aa01'", "eins");
  const BucketSum sum{1, 7, 9};
  Keep({{"aa", sum}});
  {
    auto snapshot = store::Transaction::Begin(db_);
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(Kept(), (Buckets{{"aa", sum}}));  // the read that begins the snapshot
    auto other = store::Open(dir_ / "k.db", store::Mode::kWrite);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Exec("UPDATE hersteller SET kommentar = 'x' WHERE id = 'aa01'").ok());
    EXPECT_FALSE(replication::WriteBuckets(db_, Hersteller(), {{"aa", sum}}, false).ok());
  }
  EXPECT_EQ(Kept(), (Buckets{{"aa", std::nullopt}}));
}

// Rows of hersteller as a dump, ids "<prefix>0000" and on.
std::string HerstellerDump(size_t rows, char prefix) {
  std::string members;
  for (size_t i = 0; i < rows; ++i) {
    if (i > 0) members += ",";
    char id[32];
    std::snprintf(id, sizeof id, "%c%04zu", prefix, i);
    members += std::string("{\"id\": \"") + id + "\", \"name\": \"h" + id +
               "\", \"erstellt_am\": \"2024-01-01 00:00:00\", \"geaendert_am\": "
               "\"2024-01-01 00:00:00\"}";
  }
  return DumpText("\"hersteller\": [" + members + "]");
}

TEST_F(BucketCacheTest, AnImportThatFillsAnEmptyTableForgetsItsBuckets) {
  struct Case {
    size_t rows;
    bool into_empty;
    bool kept;
  };
  for (const Case c : {Case{10, true, true}, Case{replication::kBulkRows, false, true},
                       Case{replication::kBulkRows, true, false}}) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.into_empty ? " rows into an empty table" : " rows"));
    Exec("DELETE FROM hersteller");
    if (!c.into_empty) AddHersteller("'zz'", "da");
    Keep({});
    const std::string dump = HerstellerDump(c.rows, 'a');
    StringInStream in(dump);
    auto imported = replication::Import(db_, in, {});
    ASSERT_TRUE(imported) << imported.error().message();
    std::optional<Buckets> kept = Kept();
    EXPECT_EQ(kept.has_value(), c.kept);
    // Kept or not, a cache never claims what it does not know.
    if (kept) {
      EXPECT_EQ(kept->begin()->second, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace korvane::test
