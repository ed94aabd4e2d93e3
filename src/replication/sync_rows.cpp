// The rows a sync carries; see sync_rows.h.
//
// Each store's table is read once in the order it is stored (a walk in id
// order would look up every row from the id index: four times as slow),
// keeping per row its id, its change time and a digest of its columns;
// sorted by id, the two tables' lists are then walked side by side. Where
// both stores keep bucket sums of a table, only the buckets that differ or
// went stale are read, in id order, and their new sums kept for the next
// sync.
#include "replication/sync_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/utf8.h"
#include "replication/bucket_cache.h"
#include "replication/tuning.h"
#include "store/change.h"
#include "store/host_variables.h"
#include "store/scoped_pragma.h"

namespace korvane::replication {

using store::Stmt;
using store::Value;
using store::ValueType;

namespace {

// 128 bits of every column's storage class and value, in catalogue order:
// two rows with one digest are taken for the same copy. Each value is its
// storage class and length in one word, then its bytes eight at a time.
struct Digest {
  uint64_t a = 0xcbf29ce484222325u, b = 0x9e3779b97f4a7c15u;
  // Eight bytes at a time, each word mixed into both halves; the tail's
  // bytes gathered one by one (a copy of a length not known at compile time
  // is a call into the C library).
  void Add(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (; size >= 8; p += 8, size -= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      Mix(word);
    }
    if (size == 0) return;
    uint64_t tail = 0;
    for (size_t i = 0; i < size; ++i) tail |= uint64_t{p[i]} << (8 * i);
    Mix(tail);
  }
  void Mix(uint64_t word) {
    a = (a ^ word) * 0x9fb21c651e98df25u;
    a ^= a >> 28;
    b = (b + word) * 0xc6a4a7935bd1e995u;
    b ^= b >> 31;
  }
  void Add(const Value& value) {
    const auto type = static_cast<uint64_t>(value.type);
    switch (value.type) {
      case ValueType::kNull: Mix(type); break;
      case ValueType::kInteger:
        Mix(type);
        Mix(static_cast<uint64_t>(value.integer));
        break;
      case ValueType::kReal: {
        uint64_t bits;
        std::memcpy(&bits, &value.real, sizeof bits);
        Mix(type);
        Mix(bits);
        break;
      }
      default:
        Mix(type | uint64_t{value.text.size()} << 8);
        Add(value.text.data(), value.text.size());
    }
  }
  bool operator==(const Digest&) const = default;
};

// One row as the walk compares it: where its id and change time lie in the
// table's text.
struct Entry {
  uint32_t id = 0, id_size = 0;
  uint32_t time = 0, time_size = 0;
  bool time_is_text = false;
  Digest digest;
};

// One store's table: its rows by id.
struct TableRows {
  std::string text;  // the ids and change times
  std::vector<Entry> entries;
  std::string_view Id(const Entry& e) const { return {text.data() + e.id, e.id_size}; }
  std::string_view Time(const Entry& e) const { return {text.data() + e.time, e.time_size}; }
};

// A value that an export and a new read give back as itself: finite reals
// that are not whole (the dump writes a whole one as its digits, which the
// reader takes for an integer), texts of valid UTF-8 (the reader replaces
// the rest).
bool TravelsUnchanged(const Value& value) {
  switch (value.type) {
    case ValueType::kReal: return std::isfinite(value.real) && std::trunc(value.real) != value.real;
    case ValueType::kText:
    case ValueType::kBlob: return IsUtf8(value.text);
    default: return true;
  }
}

// Reads each row that scan gives and hands its id, change time (text or
// not) and digest to each; false where a row cannot be compared (see
// sync_rows.h) or the store fails.
template <class Each>
bool ScanRows(store::Stmt& scan, const SyncTable& table, size_t changed, Each&& each) {
  for (;;) {
    auto step = scan.Step();
    if (!step) return false;
    if (!*step) return true;
    Digest digest;
    std::string_view id, time;
    bool time_is_text = false;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const Value value = scan.ColumnValue(static_cast<int>(c));
      if (!TravelsUnchanged(value)) return false;
      digest.Add(value);
      if (c == 0) {
        if (value.type != ValueType::kText || value.text.empty()) return false;
        id = value.text;
      } else if (c == changed) {
        // The import refuses a text that is not a store time, and takes
        // anything else for the empty time.
        time_is_text = value.type == ValueType::kText;
        if (time_is_text) time = value.text;
        if (!time.empty() && !store::IsStoreTime(time, true)) return false;
      }
    }
    each(id, time, time_is_text, digest);
  }
}

void AddTo(BucketSum& sum, const Digest& digest) {
  ++sum.rows;
  sum.a += digest.a;
  sum.b += digest.b;
}

// The bucket sums of a whole table, gathered as it is read in stored order:
// a bucket is at most two characters of four bytes, so its bytes make the
// key of a flat map.
class BucketTally {
 public:
  void Add(std::string_view id, const Digest& digest) {
    AddTo(total_, digest);
    const std::string_view bucket = BucketOf(id);
    if (bucket.empty()) {
      // The table stays out of the cache, not out of the comparison.
      cacheable_ = false;
      return;
    }
    uint64_t key = 0;
    std::memcpy(&key, bucket.data(), bucket.size());
    AddTo(sums_[key], digest);
  }
  // The table's sums by bucket; nothing when an id has no bucket.
  std::optional<Buckets> Result() const {
    if (!cacheable_) return std::nullopt;
    Buckets buckets;
    for (const auto& [key, sum] : sums_) {
      const char* bytes = reinterpret_cast<const char*>(&key);
      buckets.emplace(BucketOf(std::string_view(bytes, sizeof key)), sum);
    }
    return buckets;
  }
  const BucketSum& total() const { return total_; }

 private:
  std::unordered_map<uint64_t, BucketSum> sums_;
  BucketSum total_;
  bool cacheable_ = true;
};

// A whole table read once: its sum, and its buckets for the cache.
struct TableScan {
  BucketSum total;
  std::optional<Buckets> buckets;
};

std::optional<TableScan> ScanWholeTable(store::Db& db, const SyncTable& table, size_t changed) {
  auto scan = db.Prepare(SelectColumns(table));
  if (!scan) return std::nullopt;
  BucketTally tally;
  bool ok = ScanRows(*scan, table, changed,
                     [&](std::string_view id, std::string_view, bool, const Digest& digest) {
                       tally.Add(id, digest);
                     });
  if (!ok) return std::nullopt;
  return TableScan{tally.total(), tally.Result()};
}

// Reads the rows that scan gives, sorted by id, and adds them to tally
// when there is one.
std::optional<TableRows> ReadRows(store::Stmt& scan, const SyncTable& table, size_t changed,
                                  BucketTally* tally = nullptr) {
  TableRows rows;
  bool ok = ScanRows(
      scan, table, changed,
      [&](std::string_view id, std::string_view time, bool time_is_text, const Digest& digest) {
        if (tally != nullptr) tally->Add(id, digest);
        Entry entry;
        entry.id = static_cast<uint32_t>(rows.text.size());
        entry.id_size = static_cast<uint32_t>(id.size());
        rows.text += id;
        entry.time = static_cast<uint32_t>(rows.text.size());
        entry.time_size = static_cast<uint32_t>(time.size());
        rows.text += time;
        entry.time_is_text = time_is_text;
        entry.digest = digest;
        rows.entries.push_back(entry);
      });
  if (!ok || rows.text.size() > UINT32_MAX) return std::nullopt;
  std::ranges::sort(rows.entries, {}, [&](const Entry& e) { return rows.Id(e); });
  return rows;
}

std::optional<TableRows> ReadTable(store::Db& db, const SyncTable& table, size_t changed,
                                   BucketTally* tally = nullptr) {
  auto scan = db.Prepare(SelectColumns(table));
  if (!scan) return std::nullopt;
  return ReadRows(*scan, table, changed, tally);
}

BucketSum SumOf(const TableRows& rows) {
  BucketSum sum;
  for (const Entry& entry : rows.entries) AddTo(sum, entry.digest);
  return sum;
}

// The store time that the import compares: the text, or the empty time.
std::string_view ComparedTime(const TableRows& rows, const Entry& e) { return rows.Time(e); }

// Walks both tables by id: a row that one side lacks goes to it; of a row
// both hold, the copy with the later change time goes to the other side,
// and copies with the same change time that differ go both ways (the
// import's tie rule picks one). A change time that is not a text is never
// newer in the import, but it may tie; such rows go both ways too.
void Compare(const TableRows& local, const TableRows& peer, std::vector<std::string>& inward,
             std::vector<std::string>& outward) {
  auto l = local.entries.begin(), p = peer.entries.begin();
  while (l != local.entries.end() || p != peer.entries.end()) {
    if (p == peer.entries.end() || (l != local.entries.end() && local.Id(*l) < peer.Id(*p))) {
      outward.emplace_back(local.Id(*l++));
      continue;
    }
    if (l == local.entries.end() || peer.Id(*p) < local.Id(*l)) {
      inward.emplace_back(peer.Id(*p++));
      continue;
    }
    const std::string_view lt = ComparedTime(local, *l), pt = ComparedTime(peer, *p);
    if (!l->time_is_text || !p->time_is_text) {
      inward.emplace_back(peer.Id(*p));
      outward.emplace_back(local.Id(*l));
    } else if (pt > lt) {
      inward.emplace_back(peer.Id(*p));
    } else if (lt > pt) {
      outward.emplace_back(local.Id(*l));
    } else if (!(l->digest == p->digest)) {
      inward.emplace_back(peer.Id(*p));
      outward.emplace_back(local.Id(*l));
    }
    ++l;
    ++p;
  }
}

// One store as the comparison meets it: whether it holds the needed
// tables, and the buckets to write into its cache afterwards.
struct Side {
  store::Db& db;
  bool needed = false;
  struct Write {
    const SyncTable* table;
    Buckets buckets;
    bool whole;
  };
  std::vector<Write> writes;

  bool Has(size_t t) const { return !IsNeededTable(t) || needed; }
};

// The rows of one bucket, read in id order through the id index: the ids
// from the bucket up to its last byte raised by one, which no byte of UTF-8
// is too large for.
class BucketReader {
 public:
  static std::optional<BucketReader> Prepare(store::Db& db, const SyncTable& table) {
    auto scan =
        db.Prepare(SelectColumns(table) + " WHERE " + std::string(kIdColumn) + " >= ?1 AND " +
                   std::string(kIdColumn) + " < ?2 ORDER BY " + std::string(kIdColumn));
    if (!scan) return std::nullopt;
    return BucketReader(std::move(*scan));
  }
  std::optional<TableRows> Read(std::string_view bucket, const SyncTable& table, size_t changed) {
    std::string end(bucket);
    end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    scan_.Reset();
    if (!scan_.BindAll({bucket, std::string_view(end)}).ok()) return std::nullopt;
    return ReadRows(scan_, table, changed);
  }

 private:
  explicit BucketReader(store::Stmt scan) : scan_(std::move(scan)) {}
  store::Stmt scan_;
};

// What a cache says of a bucket: known (a bucket it does not name holds no
// rows) or stale.
std::optional<BucketSum> Kept(const Buckets& kept, const std::string& bucket) {
  auto at = kept.find(bucket);
  return at == kept.end() ? std::optional<BucketSum>(BucketSum{}) : at->second;
}

// Reading a bucket through the id index costs about four times what its
// share of a whole read in stored order does, so beyond a quarter of a
// table's buckets the whole read is cheaper.
constexpr size_t kBucketReadCost = 4;

// Compares a table that both stores keep buckets of: only the buckets that
// are stale on either side or differ are read, on both sides. Nothing when
// so many are that reading the tables whole is cheaper; true when
// compared, false when the rows cannot be compared.
std::optional<bool> CompareBuckets(Side& local, Side& peer, const Buckets& our_kept,
                                   const Buckets& their_kept, const SyncTable& table,
                                   size_t changed, std::vector<std::string>& inward,
                                   std::vector<std::string>& outward) {
  std::vector<std::string> names;
  for (const auto& [bucket, sum] : our_kept) names.push_back(bucket);
  for (const auto& [bucket, sum] : their_kept) names.push_back(bucket);
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const size_t buckets = names.size();
  std::erase_if(names, [&](const std::string& bucket) {
    const auto our_sum = Kept(our_kept, bucket), their_sum = Kept(their_kept, bucket);
    return our_sum && their_sum && *our_sum == *their_sum;
  });
  if (names.size() * kBucketReadCost > buckets) return std::nullopt;
  std::optional<BucketReader> ours, theirs;
  Buckets our_fresh, their_fresh;
  for (const std::string& bucket : names) {
    const auto our_sum = Kept(our_kept, bucket), their_sum = Kept(their_kept, bucket);
    if (!ours) ours = BucketReader::Prepare(local.db, table);
    if (!theirs) theirs = BucketReader::Prepare(peer.db, table);
    if (!ours || !theirs) return false;
    auto our_rows = ours->Read(bucket, table, changed);
    if (!our_rows) return false;
    auto their_rows = theirs->Read(bucket, table, changed);
    if (!their_rows) return false;
    if (!our_sum) our_fresh.emplace(bucket, SumOf(*our_rows));
    if (!their_sum) their_fresh.emplace(bucket, SumOf(*their_rows));
    Compare(*our_rows, *their_rows, inward, outward);
  }
  if (!our_fresh.empty()) local.writes.push_back({&table, std::move(our_fresh), false});
  if (!their_fresh.empty()) peer.writes.push_back({&table, std::move(their_fresh), false});
  return true;
}

// Compares a table whose buckets both stores keep, but so many of them
// stale or different that each store's table is read whole, once, row by
// row; its buckets are kept anew.
bool CompareAllRows(Side& local, Side& peer, const SyncTable& table, size_t changed,
                    std::vector<std::string>& inward, std::vector<std::string>& outward) {
  BucketTally our_tally, their_tally;
  auto our_rows = ReadTable(local.db, table, changed, &our_tally);
  if (!our_rows) return false;
  auto their_rows = ReadTable(peer.db, table, changed, &their_tally);
  if (!their_rows) return false;
  if (auto buckets = our_tally.Result()) local.writes.push_back({&table, *buckets, true});
  if (auto buckets = their_tally.Result()) peer.writes.push_back({&table, *buckets, true});
  Compare(*our_rows, *their_rows, inward, outward);
  return true;
}

// Compares a table that a store keeps no buckets of: each store's table is
// read whole, and again row by row unless both hold the same copies.
bool CompareWhole(Side& local, Side& peer, size_t t, const SyncTable& table, size_t changed,
                  std::vector<std::string>& inward, std::vector<std::string>& outward) {
  auto ours = local.Has(t) ? ScanWholeTable(local.db, table, changed) : TableScan{};
  if (!ours) return false;
  auto theirs = peer.Has(t) ? ScanWholeTable(peer.db, table, changed) : TableScan{};
  if (!theirs) return false;
  if (local.Has(t) && ours->buckets) local.writes.push_back({&table, *ours->buckets, true});
  if (peer.Has(t) && theirs->buckets) peer.writes.push_back({&table, *theirs->buckets, true});
  if (ours->total == theirs->total) return true;
  auto our_rows = local.Has(t) ? ReadTable(local.db, table, changed) : TableRows{};
  if (!our_rows) return false;
  auto their_rows = peer.Has(t) ? ReadTable(peer.db, table, changed) : TableRows{};
  if (!their_rows) return false;
  Compare(*our_rows, *their_rows, inward, outward);
  return true;
}

// The buckets a store keeps of table t; nothing when it keeps none, or
// lacks the table.
Result<std::optional<Buckets>> KeptBuckets(Side& side, size_t t) {
  if (!side.Has(t)) return std::optional<Buckets>();
  return ReadBuckets(side.db, TableAt(t));
}

// Writes a store's fresh buckets in the transaction that read them. A
// store written by another connection since then refuses the write (the
// snapshot is stale), and a store this user may not write refuses it too:
// the cache is then not renewed, which costs the next sync a longer read.
void RenewCache(Side& side, store::Transaction& snapshot) {
  if (side.writes.empty() || side.db.IsReadOnly()) return;
  for (const Side::Write& write : side.writes) {
    if (!WriteBuckets(side.db, *write.table, write.buckets, write.whole).ok()) return;
  }
  (void)snapshot.Commit();
}

}  // namespace

std::optional<SyncRows> SelectSyncRows(store::Db& local, store::Db& peer) {
  // Each store is read in one snapshot; only the bucket caches are written.
  auto local_snapshot = store::Transaction::Begin(local);
  if (!local_snapshot) return std::nullopt;
  auto peer_snapshot = store::Transaction::Begin(peer);
  if (!peer_snapshot) return std::nullopt;
  store::ScopedPragma local_mapped(local, "mmap_size", kMappedBytes);
  store::ScopedPragma peer_mapped(peer, "mmap_size", kMappedBytes);
  auto local_needed = store::HostVariableTablesExist(local);
  if (!local_needed) return std::nullopt;
  auto peer_needed = store::HostVariableTablesExist(peer);
  if (!peer_needed) return std::nullopt;
  Side ours{local, *local_needed, {}}, theirs{peer, *peer_needed, {}};
  SyncRows rows;
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    const SyncTable& table = TableAt(t);
    if (!ours.Has(t) && !theirs.Has(t)) continue;
    const size_t changed = static_cast<size_t>(std::ranges::find(table.columns, kChangedColumn) -
                                               table.columns.begin());
    auto our_kept = KeptBuckets(ours, t);
    if (!our_kept) return std::nullopt;
    auto their_kept = KeptBuckets(theirs, t);
    if (!their_kept) return std::nullopt;
    std::optional<bool> compared;
    if (*our_kept && *their_kept) {
      compared = CompareBuckets(ours, theirs, **our_kept, **their_kept, table, changed,
                                rows.inward[t], rows.outward[t]);
      if (!compared) {
        compared = CompareAllRows(ours, theirs, table, changed, rows.inward[t], rows.outward[t]);
      }
    } else {
      compared = CompareWhole(ours, theirs, t, table, changed, rows.inward[t], rows.outward[t]);
    }
    if (!*compared) return std::nullopt;
  }
  RenewCache(ours, *local_snapshot);
  RenewCache(theirs, *peer_snapshot);
  return rows;
}

}  // namespace korvane::replication
