// The column writer: cells are collected per line, and a column's width is
// decided per block of consecutive lines that all have a cell in it.
#include "base/column_writer.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"

namespace korvane {

namespace {
constexpr size_t kPadding = 2;
// Large enough that a listing goes out in few writes, small enough that a
// long one is not copied whole into a second buffer.
constexpr size_t kBlock = 256 * 1024;
}  // namespace

void ColumnWriter::Output::Send() {
  if (status.ok() && !block.empty()) status = stream.Write(block);
  block.clear();
}

void ColumnWriter::TerminateCell() {
  std::string_view cell(text_.data() + cell_begin_, text_.size() - cell_begin_);
  cell_widths_.push_back(static_cast<uint32_t>(
      std::min<size_t>(RuneCount(cell), std::numeric_limits<uint32_t>::max())));
}

void ColumnWriter::EndLine(bool has_newline) {
  lines_.push_back(
      {line_begin_, line_first_cell_, cell_widths_.size() - line_first_cell_, has_newline});
  line_first_cell_ = cell_widths_.size();
}

Status ColumnWriter::Write(std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\t' && c != '\n') continue;
    text_.append(text.substr(start, i - start));
    start = i + 1;
    TerminateCell();
    if (c == '\n') EndLine(true);
    text_ += c;  // kept, so that the cells of a line can be found again
    cell_begin_ = text_.size();
    if (c == '\n') {
      line_begin_ = text_.size();
      // A line of one cell takes no part in any column: everything held so
      // far can be aligned and written.
      if (lines_.back().cell_count == 1) {
        Status st = Flush();
        if (!st.ok()) return st;
      }
    }
  }
  text_.append(text.substr(start));
  return Status();
}

size_t ColumnWriter::LineEnd(size_t line) const {
  size_t next = line + 1 < lines_.size() ? lines_[line + 1].begin : text_.size();
  return lines_[line].has_newline ? next - 1 : next;
}

// A block of column k is a run of consecutive lines that all have a
// tab-ended cell k. Rather than descend one level per column, which a line
// of many tabs would turn into as many nested calls, two passes over the
// cells suffice: going down, each cell takes the widest cell of its block so
// far; going up, each takes the value of the cell below it in the same block,
// which by then is the whole block's.
void ColumnWriter::ComputeColumnWidths() {
  constexpr uint32_t kMaxWidth = std::numeric_limits<uint32_t>::max() - kPadding;
  column_widths_.resize(cell_widths_.size());
  for (size_t l = 0; l < lines_.size(); ++l) {
    const size_t first = lines_[l].first_cell;
    const size_t above = l > 0 ? Columns(l - 1) : 0;
    for (size_t k = 0; k < Columns(l); ++k) {
      uint32_t width = std::min(cell_widths_[first + k], kMaxWidth) + kPadding;
      if (k < above) width = std::max(width, column_widths_[lines_[l - 1].first_cell + k]);
      column_widths_[first + k] = width;
    }
  }
  for (size_t l = lines_.size(); l-- > 1;) {
    const size_t first = lines_[l - 1].first_cell;
    const size_t shared = std::min(Columns(l - 1), Columns(l));
    for (size_t k = 0; k < shared; ++k) {
      column_widths_[first + k] = column_widths_[lines_[l].first_cell + k];
    }
  }
}

void ColumnWriter::WriteLines(Output& out) const {
  for (size_t l = 0; l < lines_.size() && out.status.ok(); ++l) {
    const Line& line = lines_[l];
    size_t pos = line.begin;
    for (size_t j = 0; j < line.cell_count; ++j) {
      const bool tab_ended = j + 1 < line.cell_count;
      size_t end = tab_ended ? text_.find('\t', pos) : LineEnd(l);
      out.block.append(text_, pos, end - pos);
      if (tab_ended) {
        const uint32_t width = cell_widths_[line.first_cell + j];
        const uint32_t column = column_widths_[line.first_cell + j];
        if (column > width) out.block.append(column - width, ' ');
      }
      pos = end + 1;
      if (out.block.size() >= kBlock) out.Send();
    }
    if (line.has_newline) out.block += '\n';
  }
}

Status ColumnWriter::Flush() {
  if (cell_begin_ < text_.size() || line_first_cell_ < cell_widths_.size()) {
    TerminateCell();
    EndLine(false);
  }
  Output out{out_, {}, Status()};
  out.block.reserve(std::min(text_.size() + text_.size() / 2, kBlock) + kBlock / 4);
  ComputeColumnWidths();
  WriteLines(out);
  out.Send();
  text_.clear();
  cell_widths_.clear();
  column_widths_.clear();
  lines_.clear();
  cell_begin_ = 0;
  line_begin_ = 0;
  line_first_cell_ = 0;
  return out.status;
}

}  // namespace korvane
