// The rows a sync carries; see sync_rows.h.
//
// Each store's table is read once in the order it is stored (a walk in id
// order would look up every row from the id index: four times as slow),
// keeping per row its id, its change time and a digest of its columns;
// sorted by id, the two tables' lists are then walked side by side.
#include "replication/sync_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/utf8.h"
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

// Reads each row of one store's table and hands its id, change time (text
// or not) and digest to each; false where a row cannot be compared (see
// sync_rows.h) or the store fails.
template <class Each>
bool ScanTable(store::Db& db, const SyncTable& table, size_t changed, Each&& each) {
  auto scan = db.Prepare(SelectColumns(table));
  if (!scan) return false;
  for (;;) {
    auto step = scan->Step();
    if (!step) return false;
    if (!*step) return true;
    Digest digest;
    std::string_view id, time;
    bool time_is_text = false;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const Value value = scan->ColumnValue(static_cast<int>(c));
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

// What a table holds as a whole: the number of its rows and the sum of
// their digests, which does not depend on the order they are stored in.
struct TableSum {
  uint64_t rows = 0;
  Digest sum{0, 0};
  bool operator==(const TableSum&) const = default;
};

std::optional<TableSum> SumTable(store::Db& db, const SyncTable& table, size_t changed) {
  TableSum total;
  bool ok = ScanTable(db, table, changed,
                      [&](std::string_view, std::string_view, bool, const Digest& digest) {
                        ++total.rows;
                        total.sum.a += digest.a;
                        total.sum.b += digest.b;
                      });
  if (!ok) return std::nullopt;
  return total;
}

// Reads one store's table row by row, sorted by id.
std::optional<TableRows> ReadTable(store::Db& db, const SyncTable& table, size_t changed) {
  TableRows rows;
  bool ok = ScanTable(
      db, table, changed,
      [&](std::string_view id, std::string_view time, bool time_is_text, const Digest& digest) {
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

}  // namespace

std::optional<SyncRows> SelectSyncRows(store::Db& local, store::Db& peer) {
  // Each store is read in one snapshot; nothing is written.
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
  SyncRows rows;
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    const SyncTable& table = TableAt(t);
    const bool local_has = !IsNeededTable(t) || *local_needed;
    const bool peer_has = !IsNeededTable(t) || *peer_needed;
    if (!local_has && !peer_has) continue;
    const size_t changed = static_cast<size_t>(std::ranges::find(table.columns, kChangedColumn) -
                                               table.columns.begin());
    // Tables that hold the same copies of the same rows, as most do, are
    // read once; the others again, row by row.
    auto our_sum = local_has ? SumTable(local, table, changed) : TableSum{};
    if (!our_sum) return std::nullopt;
    auto their_sum = peer_has ? SumTable(peer, table, changed) : TableSum{};
    if (!their_sum) return std::nullopt;
    if (*our_sum == *their_sum) continue;
    auto ours = local_has ? ReadTable(local, table, changed) : TableRows{};
    if (!ours) return std::nullopt;
    auto theirs = peer_has ? ReadTable(peer, table, changed) : TableRows{};
    if (!theirs) return std::nullopt;
    Compare(*ours, *theirs, rows.inward[t], rows.outward[t]);
  }
  return rows;
}

}  // namespace korvane::replication
