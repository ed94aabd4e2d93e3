// The store's copy of each row that an import meets, found by id.
//
// A dump lists a table's rows in id order, and a store that takes it often
// holds most of them already. Looking each one up costs a search of the id
// index and a reset of the statement, which frees the buffers that every
// column was copied into. So one statement walks the table in id order
// beside the dump instead, and seeks afresh (a lookup's cost) only when the
// next id lies behind it or more than a few rows ahead: a dump in any
// order, or one of a few rows into a large store, is then as fast as before.
//
// The walk sees the table as it is while the import writes to it. That is
// safe because the import writes only the row it has just found, rows the
// store lacked (whose ids are never looked up again in that pass), and no
// trigger writes any other row of the table.
//
// Errors are the store's. One thread, like its connection.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "replication/catalogue.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

class LocalCopies {
 public:
  // The statement that reads the table's catalogue columns, id first.
  static Result<LocalCopies> Prepare(store::Db& db, const SyncTable& table);

  // Finds the store's copy of the row with this id. true: row() holds its
  // columns, in catalogue order, until the next Find or Restart.
  // REQUIRES: the bytes of id stay valid until Restart (the walk may start
  // from it).
  Result<bool> Find(std::string_view id);
  const store::Stmt& row() const { return walk_; }

  // Ends a pass over the dump: the next Find seeks, and the table is no
  // longer read.
  void Restart();

 private:
  explicit LocalCopies(store::Stmt walk) : walk_(std::move(walk)) {}
  Status Seek(std::string_view id);
  Status Advance();
  // Whether the walk went past id without meeting it. REQUIRES: id sorts
  // before the row the walk stands at, if it stands at one.
  bool Passed(std::string_view id) const;

  store::Stmt walk_;  // the rows with id >= ?1, in id order
  enum class State { kIdle, kAtRow, kDone } state_ = State::kIdle;
  std::string_view bound_;  // the id the walk started from
  std::string last_;        // the id of the row the walk passed last
  bool seen_any_ = false;   // whether it passed one
};

}  // namespace korvane::replication
