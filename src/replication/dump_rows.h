// The rows of a dump as the import holds them: compact cells in one buffer
// per table, a row taking room only for the members it gave. Memory that
// runs out throws std::bad_alloc (base/mapped_buffer.h); the dump reader
// catches it. One thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/mapped_buffer.h"

namespace korvane::replication {

// One value of a dump row. A text is kept as a place in its table's rows.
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

// The rows of one table as they came, in one buffer that grows without
// copying: each row is a mark byte followed by the members it gave, each a
// tag byte (kind and column) and its value, 8 bytes for a number, the
// length and the bytes for a text. A row takes room for what it holds, not
// for every column of its table, so hostile input cannot make the rows
// much larger than the text they were read from.
class DumpRows {
 public:
  // A table of `width` columns. REQUIRES: width <= kMaxSyncColumns
  // (replication/catalogue.h): a tag holds the column in four bits.
  explicit DumpRows(size_t width = 0) : width_(width) {}
  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  // The memory the rows take, in bytes.
  size_t HeldBytes() const { return bytes_.size() + checkpoints_.capacity() * sizeof(uint64_t); }
  // Copies the cells of one row to out in catalogue column order, kAbsent
  // where the row gave none; a column given twice keeps its last value.
  // Rows copied in order cost one step each, others a short search.
  // REQUIRES: row < size(); out holds at least width cells.
  void CopyRow(size_t row, DumpCell* out) const;
  // Never a null pointer, which SQLite would bind as NULL rather than "".
  std::string_view Text(const DumpCell& cell) const {
    if (cell.text_size == 0) return std::string_view("", 0);
    return {bytes_.data() + cell.text_offset, cell.text_size};
  }

  // Appends a row without cells; returns its index.
  size_t AddRow();
  // Appends a cell to the last row; a text value is copied.
  // REQUIRES: !empty(); column < width; cell.kind is not kAbsent.
  void AddCell(size_t column, const DumpCell& cell, std::string_view text = {});
  // Drops every row and gives the memory back; the width stays.
  void Clear();

 private:
  // Where the mark of a row lies in bytes_.
  size_t RowOffset(size_t row) const;
  // The offset after the cell whose tag lies at offset, and the cell.
  size_t DecodeCell(size_t offset, DumpCell& cell, size_t& column) const;

  size_t width_;
  size_t rows_ = 0;
  MappedBuffer bytes_;
  std::vector<uint64_t> checkpoints_;  // the mark offset of every kCheckpointRows-th row
  // Where the row after the one copied last begins.
  mutable size_t next_row_ = 0;
  mutable size_t next_offset_ = 0;
};

}  // namespace korvane::replication
