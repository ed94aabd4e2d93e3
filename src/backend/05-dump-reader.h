// The dump as the import holds it: for each catalogue table its rows as
// compact cells in catalogue column order, read from a stream without a DOM.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "backend/05-sync.h"
#include "io.h"
#include "status.h"

namespace korvane {

// One value of a dump row. Texts point into their table's arena.
struct DumpCell {
  enum Kind : uint8_t { kAbsent, kNull, kInteger, kReal, kText, kArray, kObject };
  union {
    int64_t integer;
    double real;
    const char* text;
  };
  uint32_t text_size = 0;
  Kind kind = kAbsent;

  DumpCell() : integer(0) {}
  std::string_view Text() const { return {text, text_size}; }
};

// Bytes of many texts in large blocks that never move, so a cell can point
// at its text while more are added.
class TextArena {
 public:
  std::string_view Add(std::string_view text);
  void Clear() { blocks_.clear(), open_ = nullptr, left_ = 0; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* open_ = nullptr;  // free space of the newest small-text block
  size_t left_ = 0;
};

// The rows of one table, width cells each, stored in fixed blocks so that
// growing never copies what is already read.
class DumpRows {
 public:
  explicit DumpRows(size_t width = 0) : width_(width) {}
  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  std::span<const DumpCell> operator[](size_t row) const {
    return {blocks_[row / kRowsPerBlock].get() + (row % kRowsPerBlock) * width_, width_};
  }
  // Appends a row of absent cells and returns it.
  std::span<DumpCell> AddRow();
  void Clear() { blocks_.clear(), arena.Clear(), rows_ = 0; }

  TextArena arena;

 private:
  static constexpr size_t kRowsPerBlock = 2048;
  size_t width_;
  size_t rows_ = 0;
  std::vector<std::unique_ptr<DumpCell[]>> blocks_;
};

// The decoded dump; Tables in catalogue order. A table that the dump lacks
// or gives as null has no rows.
struct syncDump {
  std::optional<int64_t> Version;
  std::array<DumpRows, syncTables.size()> Tables;
};

// Reads the first JSON value of in and nothing after it. Syntax faults,
// read faults and values of the wrong kind give "JSON ungueltig: ...".
Result<syncDump> ReadDump(InStream& in);

}  // namespace korvane
