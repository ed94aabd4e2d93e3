// The sync's bucket cache; see bucket_cache.h.
#include "replication/bucket_cache.h"

#include <array>
#include <bit>

#include "base/utf8.h"
#include "store/each_row.h"

namespace korvane::replication {

namespace {

// One row per table and bucket; row_count NULL marks a stale bucket. The
// row of kCompleteMark says the table's buckets were all written at once;
// the empty bucket, which the triggers give an id that has none, says they
// no longer count.
constexpr std::string_view kCacheTable =
    "CREATE TABLE IF NOT EXISTS sync_bucket (\n"
    "\ttable_name TEXT NOT NULL, bucket TEXT NOT NULL,\n"
    "\trow_count INTEGER, sum_a INTEGER, sum_b INTEGER,\n"
    "\tPRIMARY KEY (table_name, bucket)) WITHOUT ROWID";
constexpr std::string_view kCompleteMark = "*";
constexpr std::string_view kCacheTableName = "sync_bucket";

// The SQL form of BucketOf for the value x.
std::string BucketSql(std::string_view x) {
  const std::string v(x);
  return "CASE WHEN typeof(" + v + ") = 'text' AND length(" + v + ") >= 2 THEN substr(" + v +
         ", 1, 2) ELSE '' END";
}

// Makes sure the bucket of row (NEW or OLD) has a row, and marks it stale:
// two lookups per row written, and a write only the first time a bucket
// goes stale.
std::string MarkStale(std::string_view table, std::string_view row) {
  const std::string bucket = BucketSql(std::string(row) + "." + std::string(kIdColumn));
  const std::string name(table);
  return "\tINSERT OR IGNORE INTO sync_bucket (table_name, bucket) VALUES ('" + name + "', " +
         bucket +
         ");\n"
         "\tUPDATE sync_bucket SET row_count = NULL WHERE table_name = '" +
         name + "' AND bucket = " + bucket + " AND row_count IS NOT NULL;\n";
}

struct Trigger {
  std::string_view suffix, event, row;
};
// An update that changes the id also leaves the old id's bucket.
constexpr std::array<Trigger, 4> kTriggers = {{
    {"insert", "AFTER INSERT", "NEW"},
    {"update", "AFTER UPDATE", "NEW"},
    {"update_id", "AFTER UPDATE OF id", "OLD"},
    {"delete", "AFTER DELETE", "OLD"},
}};
static_assert(kIdColumn == "id", "kTriggers names the id column");

std::string TriggerName(const SyncTable& table, const Trigger& trigger) {
  return "sync_bucket_" + std::string(table.name) + "_" + std::string(trigger.suffix);
}

std::string CreateTriggers(const SyncTable& table) {
  std::string sql;
  for (const Trigger& trigger : kTriggers) {
    sql += "CREATE TRIGGER IF NOT EXISTS " + TriggerName(table, trigger) + " " +
           std::string(trigger.event) + " ON " + std::string(table.name);
    if (trigger.suffix == "update_id") sql += " WHEN OLD.id IS NOT NEW.id";
    sql += " BEGIN\n" + MarkStale(table.name, trigger.row) + "END;\n";
  }
  return sql;
}

Result<bool> TriggersExist(store::Db& db, const SyncTable& table) {
  size_t found = 0;
  Status st = store::EachRow(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", {},
                             [&](const store::Stmt& row) {
                               for (const Trigger& trigger : kTriggers) {
                                 found += row.ColumnText(0) == TriggerName(table, trigger);
                               }
                             });
  if (!st.ok()) return Fail(st);
  return found == kTriggers.size();
}

int64_t AsStored(uint64_t word) { return std::bit_cast<int64_t>(word); }

// Removes every bucket of the table from the cache, its mark included.
Status DropTableBuckets(store::Db& db, const SyncTable& table) {
  return store::Run(db, "DELETE FROM sync_bucket WHERE table_name = ?1", {table.name});
}

// Writes one bucket's sum; a bucket of no rows is removed.
Status PutBucket(store::Stmt& put, store::Stmt& drop, const SyncTable& table,
                 std::string_view bucket, const BucketSum& sum) {
  if (sum.rows == 0) {
    drop.Reset();
    Status st = drop.BindAll({table.name, bucket});
    return st.ok() ? drop.Run() : st;
  }
  put.Reset();
  Status st =
      put.BindAll({table.name, bucket, AsStored(sum.rows), AsStored(sum.a), AsStored(sum.b)});
  return st.ok() ? put.Run() : st;
}

}  // namespace

std::string_view BucketOf(std::string_view id) {
  size_t end = 0;
  for (int c = 0; c < 2; ++c) {
    if (end >= id.size()) return {};
    const DecodedRune rune = DecodeRune(id, end);
    if (!rune.valid || rune.rune == 0) return {};
    end += rune.size;
  }
  return id.substr(0, end);
}

Result<std::optional<Buckets>> ReadBuckets(store::Db& db, const SyncTable& table) {
  auto exists = store::HasTable(db, kCacheTableName);
  if (!exists) return Fail(exists.error());
  if (!*exists) return std::optional<Buckets>();
  auto triggers = TriggersExist(db, table);
  if (!triggers) return Fail(triggers.error());
  if (!*triggers) return std::optional<Buckets>();
  Buckets buckets;
  bool complete = false, counts = true;
  Status st = store::EachRow(
      db, "SELECT bucket, row_count, sum_a, sum_b FROM sync_bucket WHERE table_name = ?1",
      {table.name}, [&](const store::Stmt& row) {
        const std::string_view bucket = row.ColumnText(0);
        if (bucket == kCompleteMark) {
          complete = true;
          return;
        }
        // The empty bucket, or a name the triggers made of bytes that
        // BucketOf would not take.
        if (BucketOf(bucket) != bucket || bucket.empty()) counts = false;
        std::optional<BucketSum> sum;
        if (!row.ColumnIsNull(1)) {
          sum = BucketSum{std::bit_cast<uint64_t>(row.ColumnInt64(1)),
                          std::bit_cast<uint64_t>(row.ColumnInt64(2)),
                          std::bit_cast<uint64_t>(row.ColumnInt64(3))};
        }
        buckets.emplace(bucket, sum);
      });
  if (!st.ok()) return Fail(st);
  if (!complete || !counts) return std::optional<Buckets>();
  return std::optional<Buckets>(std::move(buckets));
}

Status WriteBuckets(store::Db& db, const SyncTable& table, const Buckets& buckets, bool whole) {
  Status st = db.Exec(kCacheTable);
  if (st.ok() && whole) {
    st = db.Exec(CreateTriggers(table));
    if (st.ok()) st = DropTableBuckets(db, table);
    if (st.ok()) {
      st = store::Run(db, "INSERT INTO sync_bucket VALUES (?1, ?2, 0, 0, 0)",
                      {table.name, kCompleteMark});
    }
  }
  if (!st.ok()) return st;
  auto put = db.Prepare("INSERT OR REPLACE INTO sync_bucket VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!put) return put.error();
  auto drop = db.Prepare("DELETE FROM sync_bucket WHERE table_name = ?1 AND bucket = ?2");
  if (!drop) return drop.error();
  for (const auto& [bucket, sum] : buckets) {
    // Only a bucket that was read is written; a stale one stays stale.
    if (!sum) continue;
    st = PutBucket(*put, *drop, table, bucket, *sum);
    if (!st.ok()) return st;
  }
  return Status();
}

Status ForgetBuckets(store::Db& db, const SyncTable& table) {
  auto exists = store::HasTable(db, kCacheTableName);
  if (!exists) return exists.error();
  if (!*exists) return Status();
  for (const Trigger& trigger : kTriggers) {
    Status st = db.Exec("DROP TRIGGER IF EXISTS " + TriggerName(table, trigger));
    if (!st.ok()) return st;
  }
  return DropTableBuckets(db, table);
}

}  // namespace korvane::replication
