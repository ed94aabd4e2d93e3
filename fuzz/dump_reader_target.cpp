// Fuzzes the dump reader alone: any bytes give a dump or a "JSON ungueltig"
// error, the same whether the stream hands them over whole or in small
// pieces; whatever follows the first value is never read, nor is the
// stream asked for more once the value is complete; and the rows take
// little more memory than the text they came from.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "replication/dump_reader.h"
#include "replication/dump_rows.h"
#include "targets.h"

namespace korvane::fuzz {

namespace {

using replication::Dump;
using replication::DumpCell;
using replication::DumpRows;
using replication::kMaxSyncColumns;
using replication::kSyncTables;
using replication::ReadDump;

// Hands out at most `piece` bytes per read, as a pipe may, and notes a
// read after its last byte: a pipe whose writer keeps it open would block
// there.
class PiecewiseInStream : public InStream {
 public:
  PiecewiseInStream(std::string_view text, size_t piece) : text_(text), piece_(piece) {}
  Result<size_t> Read(char* buffer, size_t capacity) override {
    read_past_end_ = read_past_end_ || pos_ == text_.size();
    size_t n = std::min({capacity, piece_, text_.size() - pos_});
    std::memcpy(buffer, text_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  bool read_past_end() const { return read_past_end_; }

 private:
  std::string_view text_;
  size_t piece_;
  size_t pos_ = 0;
  bool read_past_end_ = false;
};

// The dump as text: each table's rows with every cell's kind and value, so
// two reads can be compared whole.
std::string Describe(const Dump& dump) {
  std::string text = dump.version ? std::to_string(*dump.version) : "-";
  for (size_t t = 0; t < kSyncTables.size(); ++t) {
    const DumpRows& rows = dump.tables[t];
    text += "\n";
    text += kSyncTables[t].name;
    text += ":";
    const size_t width = kSyncTables[t].columns.size();
    DumpCell cells[kMaxSyncColumns];
    for (size_t r = 0; r < rows.size(); ++r) {
      text += "\n";
      rows.CopyRow(r, cells);
      for (const DumpCell& cell : std::span(cells, width)) {
        text += std::to_string(cell.kind) + "=";
        if (cell.kind == DumpCell::kInteger) text += std::to_string(cell.integer);
        if (cell.kind == DumpCell::kReal)
          text.append(reinterpret_cast<const char*>(&cell.real), sizeof cell.real);
        if (cell.kind == DumpCell::kText)
          text += std::to_string(rows.Text(cell).size()) + ":" + std::string(rows.Text(cell));
        text += ";";
      }
    }
  }
  return text;
}

// Whether two reads gave the same dump, or the same error.
bool SameOutcome(const Result<Dump>& a, const Result<Dump>& b) {
  if (!a || !b) return !a && !b && a.error().message() == b.error().message();
  return Describe(*a) == Describe(*b);
}

}  // namespace

// Input: one byte choosing the read size, then the stream's bytes.
int FuzzDumpReader(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  StringInStream whole(text);
  Result<Dump> read = ReadDump(whole);
  if (!read) {
    Require(read.error().message().starts_with("JSON ungueltig: "),
            "an error not marked as bad JSON");
  }
  PiecewiseInStream pieces(text, piece);
  Require(SameOutcome(read, ReadDump(pieces)), "the outcome depends on how the bytes arrive");
  if (read) {
    Require(!pieces.read_past_end(), "the stream was asked for more after a complete value");
    size_t held = 0;
    for (const DumpRows& rows : read->tables) held += rows.HeldBytes();
    // A number member of 7 bytes ("id":0,) takes 9: a tag and its 8 bytes.
    Require(held <= 2 * text.size() + 1024, "the rows take far more memory than their text");
    // After a complete value, trailing bytes are never read.
    std::string followed(text);
    followed += " ] } \xff garbage";
    StringInStream longer(followed);
    Require(SameOutcome(read, ReadDump(longer)), "bytes after the first value changed the dump");
  }
  return 0;
}

}  // namespace korvane::fuzz
