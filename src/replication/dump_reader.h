// The dump as the import holds it: for each catalogue table its rows as
// compact cells in catalogue column order, read from a stream without a DOM.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "base/io.h"
#include "base/mapped_buffer.h"
#include "base/status.h"
#include "replication/catalogue.h"

namespace korvane::replication {

// One value of a dump row. A text is kept as a place in its table's texts.
struct DumpCell {
  enum Kind : uint8_t { kAbsent, kNull, kInteger, kReal, kText, kArray, kObject };
  union {
    int64_t integer;
    double real;
    uint64_t text_offset;
  };
  uint32_t text_size = 0;
  Kind kind = kAbsent;

  DumpCell() : integer(0) {}
};

// The rows of one table, width cells each in catalogue column order, and
// the bytes of their texts; both in buffers that grow without copying.
// Cells are copied in and out whole, since the buffers may move.
class DumpRows {
 public:
  explicit DumpRows(size_t width = 0) : width_(width) {}
  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  // Copies the cells of one row to out.
  // REQUIRES: row < size(); out holds at least width cells.
  void CopyRow(size_t row, DumpCell* out) const {
    std::memcpy(out, cells_.data() + row * width_ * sizeof(DumpCell), width_ * sizeof(DumpCell));
  }
  // Never a null pointer, which SQLite would bind as NULL rather than "".
  std::string_view Text(const DumpCell& cell) const {
    if (cell.text_size == 0) return std::string_view("", 0);
    return {texts_.data() + cell.text_offset, cell.text_size};
  }

  // Appends a row of absent cells; returns its index.
  size_t AddRow();
  // Sets one cell of a row; a text value is copied into the table's texts.
  void Set(size_t row, size_t column, DumpCell cell, std::string_view text = {});
  void Clear();

 private:
  size_t width_;
  size_t rows_ = 0;
  MappedBuffer cells_;  // rows_ * width_ DumpCells
  MappedBuffer texts_;
};

// The decoded dump; tables in catalogue order. A table that the dump lacks
// or gives as null has no rows.
struct Dump {
  std::optional<int64_t> version;
  std::array<DumpRows, kSyncTables.size()> tables;
};

// Reads the first JSON value of in and nothing after it. Syntax faults,
// read faults and values of the wrong kind give "JSON ungueltig: ...".
Result<Dump> ReadDump(InStream& in);

}  // namespace korvane::replication
