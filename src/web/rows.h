// The rows of a fixed query as texts keyed by column name: what the page is
// filled from, and how every value becomes text. Safe to call from several
// threads on one serialized handle; a Row is a plain value.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::web {

// One result row: column name to the value as text, its members in byte
// order of the names. A sorted vector rather than a tree: a row is built
// once, read a few times, and thousands of them make one page.
class Row {
 public:
  using value_type = std::pair<std::string, std::string>;
  using const_iterator = std::vector<value_type>::const_iterator;

  Row() = default;
  Row(std::initializer_list<value_type> members);
  // Sets name's value; cheapest when names come in ascending order.
  void insert_or_assign(std::string_view name, std::string value);
  void reserve(size_t count) { members_.reserve(count); }

  const_iterator find(std::string_view name) const;
  const_iterator begin() const { return members_.begin(); }
  const_iterator end() const { return members_.end(); }
  size_t size() const { return members_.size(); }
  bool operator==(const Row&) const = default;

 private:
  std::vector<value_type> members_;
};
using Rows = std::vector<Row>;

// The rows read, in result order, and the error that ended the reading
// early, if any (the rows read before it are kept).
struct RowsResult {
  Rows rows;
  Status status;
};

// Runs a fixed query without parameters and turns every value into text:
// NULL as "", integers in decimal, reals by TextReal, texts and BLOBs as
// their bytes. Safe to call from several threads on one serialized handle.
RowsResult QueryRows(store::Db& db, std::string_view sql);

// A column of the current row as QueryRows turns it into text.
std::string ColumnAsText(const store::Stmt& stmt, int column);
// The result's column names in byte order, each with its column; a name that
// several columns share goes with the last of them.
std::vector<std::pair<std::string, int>> ColumnsByName(const store::Stmt& stmt);

}  // namespace korvane::web
