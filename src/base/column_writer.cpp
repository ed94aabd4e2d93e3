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
  lines_.push_back({line_begin_, line_first_cell_, cell_widths_.size() - line_first_cell_, has_newline});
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

void ColumnWriter::WriteLines(size_t line0, size_t line1, const std::vector<size_t>& widths,
                              Output& out) const {
  for (size_t l = line0; l < line1; ++l) {
    const Line& line = lines_[l];
    size_t pos = line.begin;
    for (size_t j = 0; j < line.cell_count; ++j) {
      size_t end = j + 1 < line.cell_count ? text_.find('\t', pos) : LineEnd(l);
      out.block.append(text_, pos, end - pos);
      const size_t width = cell_widths_[line.first_cell + j];
      if (j < widths.size() && widths[j] > width) out.block.append(widths[j] - width, ' ');
      pos = end + 1;
    }
    if (line.has_newline) out.block += '\n';
    if (out.block.size() >= kBlock) out.Send();
  }
}

// Formats lines [line0, line1) for the columns from widths.size() on; every
// line in the range has a tab-ended cell in each column left of that.
void ColumnWriter::Format(size_t line0, size_t line1, std::vector<size_t>& widths,
                          Output& out) const {
  const size_t column = widths.size();
  size_t written = line0;
  for (size_t l = line0; l < line1; ++l) {
    if (column + 1 >= lines_[l].cell_count) continue;
    // A block of column `column` begins here.
    WriteLines(written, l, widths, out);
    size_t width = 0;
    size_t end = l;
    for (; end < line1 && column + 1 < lines_[end].cell_count; ++end) {
      width = std::max<size_t>(width, cell_widths_[lines_[end].first_cell + column] + kPadding);
    }
    widths.push_back(width);
    Format(l, end, widths, out);
    widths.pop_back();
    written = end;
    l = end - 1;
  }
  WriteLines(written, line1, widths, out);

}

Status ColumnWriter::Flush() {
  if (cell_begin_ < text_.size() || line_first_cell_ < cell_widths_.size()) {
    TerminateCell();
    EndLine(false);
  }
  Output out{out_, {}, Status()};
  out.block.reserve(std::min(text_.size() + text_.size() / 2, kBlock) + kBlock / 4);
  std::vector<size_t> widths;
  Format(0, lines_.size(), widths, out);
  out.Send();
  text_.clear();
  cell_widths_.clear();
  lines_.clear();
  cell_begin_ = 0;
  line_begin_ = 0;
  line_first_cell_ = 0;
  return out.status;
}

}  // namespace korvane
