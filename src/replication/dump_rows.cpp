// The row codec of the dump: a mark byte per row, a tag byte and the value
// per member, and the offset of every kCheckpointRows-th row.
#include "replication/dump_rows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "replication/catalogue.h"

namespace korvane::replication {

static_assert(std::is_trivially_copyable_v<DumpCell>);

namespace {

// The byte that begins each row; a cell's tag is (column << 3) | kind, at
// most 127, so the two never meet.
constexpr uint8_t kRowMark = 0xff;
constexpr size_t kCheckpointRows = 64;
static_assert(kMaxSyncColumns <= 16 && DumpCell::kObject < 8);

uint8_t Byte(const char* at) { return static_cast<uint8_t>(*at); }

}  // namespace

size_t DumpRows::AddRow() {
  if (rows_ % kCheckpointRows == 0) checkpoints_.push_back(bytes_.size());
  char* at = bytes_.Room(1);
  *at = static_cast<char>(kRowMark);
  bytes_.Advance(at + 1);
  return rows_++;
}

void DumpRows::AddCell(size_t column, const DumpCell& cell, std::string_view text) {
  // Tag, at most ten bytes of length and the bytes, or tag and number.
  char* at = bytes_.Room(1 + std::max<size_t>(10 + text.size(), sizeof(int64_t)));
  *at++ = static_cast<char>((column << 3) | cell.kind);
  if (cell.kind == DumpCell::kInteger || cell.kind == DumpCell::kReal) {
    std::memcpy(at, &cell.integer, sizeof(int64_t));
    at += sizeof(int64_t);
  } else if (cell.kind == DumpCell::kText) {
    size_t size = text.size();
    do {
      *at++ = static_cast<char>((size & 0x7f) | (size > 0x7f ? 0x80 : 0));
      size >>= 7;
    } while (size != 0);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  bytes_.Advance(at);
  // A copy of the row made before this cell came must not be taken as the
  // place where the next row begins.
  next_row_ = next_offset_ = 0;
}

size_t DumpRows::DecodeCell(size_t offset, DumpCell& cell, size_t& column) const {
  const char* data = bytes_.data();
  const uint8_t tag = Byte(data + offset++);
  column = tag >> 3;
  cell = DumpCell();
  cell.kind = static_cast<DumpCell::Kind>(tag & 7);
  if (cell.kind == DumpCell::kInteger || cell.kind == DumpCell::kReal) {
    std::memcpy(&cell.integer, data + offset, sizeof(int64_t));
    return offset + sizeof(int64_t);
  }
  if (cell.kind != DumpCell::kText) return offset;
  uint64_t size = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = Byte(data + offset++);
    size |= uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  cell.text_offset = offset;
  cell.text_size = static_cast<uint32_t>(size);
  return offset + size;
}

size_t DumpRows::RowOffset(size_t row) const {
  if (row == next_row_) return next_offset_;
  size_t offset = checkpoints_[row / kCheckpointRows];
  DumpCell cell;
  size_t column = 0;
  for (size_t skip = row % kCheckpointRows; skip > 0; --skip) {
    ++offset;  // the row's mark
    while (offset < bytes_.size() && Byte(bytes_.data() + offset) != kRowMark) {
      offset = DecodeCell(offset, cell, column);
    }
  }
  return offset;
}

void DumpRows::CopyRow(size_t row, DumpCell* out) const {
  std::fill(out, out + width_, DumpCell());
  size_t offset = RowOffset(row) + 1;
  DumpCell cell;
  size_t column = 0;
  while (offset < bytes_.size() && Byte(bytes_.data() + offset) != kRowMark) {
    offset = DecodeCell(offset, cell, column);
    out[column] = cell;
  }
  next_row_ = row + 1;
  next_offset_ = offset;
}

void DumpRows::Clear() {
  bytes_.Release();
  std::vector<uint64_t>().swap(checkpoints_);  // "= {}" would keep the capacity
  rows_ = 0;
  next_row_ = next_offset_ = 0;
}

}  // namespace korvane::replication
