// Aligned columns for every listing: cells end at tabs, lines at line feeds.
// Lines are held until a line without a tab completes, or until Flush; each
// tab-ended cell is padded with blanks to its column's width in its block
// (the widest cell plus 2, counted in characters). Not thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "base/status.h"

namespace korvane {

class ColumnWriter {
 public:
  explicit ColumnWriter(OutStream& out) : out_(out) {}

  // Takes text of any number of lines; may flush and report the stream's error.
  Status Write(std::string_view text);
  // Aligns and writes every held line.
  Status Flush();

  // Held lines are dropped unwritten: a listing that fails does not flush.
  ~ColumnWriter() = default;

 private:
  // A line's text lies in text_ with its tabs; its cells' widths lie in
  // cell_widths_. A listing of many rows holds only these two and lines_.
  // A line ends where the next begins (less its line feed), the last at the
  // end of text_.
  struct Line {
    size_t begin;       // offset in text_
    size_t first_cell;  // index in cell_widths_
    size_t cell_count;  // the last one is not tab-ended
    bool has_newline;
  };
  // The aligned text on its way out, written in blocks of kBlock bytes; the
  // first failing write stops the rest.
  struct Output {
    OutStream& stream;
    std::string block;
    Status status;
    void Send();
  };

  void TerminateCell();
  void EndLine(bool has_newline);
  size_t LineEnd(size_t line) const;
  // Tab-ended cells of a line: all but its last.
  size_t Columns(size_t line) const { return lines_[line].cell_count - 1; }
  void ComputeColumnWidths();
  void WriteLines(Output& out) const;

  OutStream& out_;
  std::string text_;
  std::vector<uint32_t> cell_widths_;  // in characters; wider cells count as 2^32-1
  // While flushing: for each tab-ended cell, the width of its column in its
  // block, padding included (same indexes as cell_widths_).
  std::vector<uint32_t> column_widths_;
  std::vector<Line> lines_;
  size_t cell_begin_ = 0;       // start of the cell under way in text_
  size_t line_begin_ = 0;       // start of the line under way in text_
  size_t line_first_cell_ = 0;  // first cell of the line under way
};

}  // namespace korvane
