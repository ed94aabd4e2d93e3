#include "replication/local_copies.h"

#include <utility>

namespace korvane::replication {

namespace {

// How far the walk goes ahead before a seek is cheaper: a step copies every
// column of the row it passes, a seek costs about as much as a few steps.
constexpr int kMaxSkipped = 4;

}  // namespace

Result<LocalCopies> LocalCopies::Prepare(store::Db& db, const SyncTable& table) {
  std::string sql = SelectColumns(table);
  // Byte order, whatever the column's collation: the walk compares ids as
  // bytes.
  sql += " WHERE ";
  sql += kIdColumn;
  sql += " >= ?1 ORDER BY ";
  sql += kIdColumn;
  sql += " COLLATE BINARY";
  auto walk = db.Prepare(sql);
  if (!walk) return Fail(walk.error());
  return LocalCopies(std::move(*walk));
}

Status LocalCopies::Seek(std::string_view id) {
  walk_.Reset();
  bound_ = id;
  seen_any_ = false;
  state_ = State::kDone;
  Status st = walk_.BindTextView(1, id);
  if (!st.ok()) {
    state_ = State::kIdle;
    return st;
  }
  return Advance();
}

// Steps to the next row. Ids that are not texts never match a text id;
// those the walk can meet (BLOBs) sort after every text, so the first of
// them ends it.
Status LocalCopies::Advance() {
  if (state_ == State::kAtRow) {
    last_.assign(walk_.ColumnText(0));
    seen_any_ = true;
  }
  auto found = walk_.Step();
  if (!found) {
    state_ = State::kIdle;
    return found.error();
  }
  bool text = *found && walk_.ColumnType(0) == store::ValueType::kText;
  state_ = text ? State::kAtRow : State::kDone;
  return Status();
}

bool LocalCopies::Passed(std::string_view id) const {
  return seen_any_ ? id > std::string_view(last_) : id >= bound_;
}

Result<bool> LocalCopies::Find(std::string_view id) {
  for (int skipped = 0; state_ == State::kAtRow; ++skipped) {
    std::string_view at = walk_.ColumnText(0);
    if (at == id) return true;
    if (at > id) {
      if (Passed(id)) return false;
      break;  // behind the walk
    }
    if (skipped == kMaxSkipped) break;  // far ahead
    Status st = Advance();
    if (!st.ok()) return Fail(st);
  }
  if (state_ == State::kDone && Passed(id)) return false;
  Status st = Seek(id);
  if (!st.ok()) return Fail(st);
  return state_ == State::kAtRow && walk_.ColumnText(0) == id;
}

void LocalCopies::Restart() {
  walk_.Reset();
  state_ = State::kIdle;
  seen_any_ = false;
}

}  // namespace korvane::replication
