// Reads a dump with RapidJSON's SAX reader straight into compact rows:
// "version" and "tables" matched ignoring letter case, table and column
// names exactly, unknown members skipped, wrong kinds reported.
#include "backend/05-dump-reader.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "json_read.h"
#include "utf8.h"

namespace korvane {

static_assert(std::is_trivially_copyable_v<DumpCell>);

size_t DumpRows::AddRow() {
  static const DumpCell kAbsent;
  char* at = cells_.Room(width_ * sizeof(DumpCell));
  for (size_t c = 0; c < width_; ++c, at += sizeof(DumpCell)) {
    std::memcpy(at, &kAbsent, sizeof(DumpCell));
  }
  cells_.Advance(at);
  return rows_++;
}

void DumpRows::Set(size_t row, size_t column, DumpCell cell, std::string_view text) {
  if (cell.kind == DumpCell::kText) {
    cell.text_offset = texts_.size();
    cell.text_size = static_cast<uint32_t>(text.size());
    texts_.Append(text);
  }
  std::memcpy(cells_.data() + (row * width_ + column) * sizeof(DumpCell), &cell, sizeof(DumpCell));
}

void DumpRows::Clear() {
  cells_.Release();
  texts_.Release();
  rows_ = 0;
}

namespace {

// RapidJSON's input stream concept over one of our InStreams, through a
// fixed buffer. A read fault ends the stream and is kept for the caller.
class BufferedJsonStream {
 public:
  using Ch = char;

  explicit BufferedJsonStream(InStream& in) : in_(in), buffer_(new char[kSize + 1]) { Refill(); }

  Ch Peek() const { return buffer_[pos_]; }
  Ch Take() {
    Ch c = buffer_[pos_];
    if (++pos_ >= chunk_) Refill();
    return c;
  }
  size_t Tell() const { return consumed_ + pos_; }

  // The write side of the concept, which the reader never uses.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

  const Status& error() const { return error_; }

 private:
  static constexpr size_t kSize = 64 * 1024;

  void Refill() {
    consumed_ += chunk_;
    chunk_ = 0;
    pos_ = 0;
    buffer_[0] = '\0';  // the reader's end mark
    if (ended_) return;
    auto n = in_.Read(buffer_.get(), kSize);
    if (!n) error_ = n.error();
    if (!n || *n == 0) {
      ended_ = true;
      return;
    }
    chunk_ = *n;
  }

  InStream& in_;
  std::unique_ptr<char[]> buffer_;
  size_t chunk_ = 0, pos_ = 0, consumed_ = 0;
  bool ended_ = false;
  Status error_;
};

constexpr std::string_view kTopKeys[] = {"version", "tables"};
constexpr std::string_view kJsonInteger = "Ganzzahl";

class DumpHandler : public SaxRecordReader,
                    public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DumpHandler> {
 public:
  DumpHandler(syncDump& out, const BufferedJsonStream& stream) : out_(out), stream_(stream) {}

  bool Null() { return Scalar(kJsonNull, Cell(DumpCell::kNull)); }
  bool Bool(bool b) { return Scalar(kJsonBool, Integer(b ? 1 : 0)); }
  bool Int(int i) { return Scalar(kJsonNumber, Integer(i)); }
  bool Uint(unsigned u) { return Scalar(kJsonNumber, Integer(u)); }
  bool Int64(int64_t i) { return Scalar(kJsonNumber, Integer(i)); }
  bool Uint64(uint64_t u) {
    // Integers beyond the signed range travel as reals, like fractions.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return Scalar(kJsonNumber, Real(static_cast<double>(u)));
    }
    return Scalar(kJsonNumber, Integer(static_cast<int64_t>(u)));
  }
  bool Double(double d) { return Scalar(kJsonNumber, Real(d)); }
  // Numbers arrive as their text and are converted here (see ReadDump).
  bool RawNumber(const char* s, rapidjson::SizeType n, bool);
  // Where a number too large for a double began, if one did.
  const std::optional<size_t>& number_too_big() const { return number_too_big_; }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    return Scalar(kJsonString, Cell(DumpCell::kText), std::string_view(s, n));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool);
  bool StartObject();
  bool StartArray();
  bool EndObject(rapidjson::SizeType);
  bool EndArray(rapidjson::SizeType);

 private:
  enum State { kTop, kInDoc, kExpectVersion, kExpectTables, kInTables, kExpectTable, kInTable,
               kInRow, kExpectCell, kDone };

  static DumpCell Cell(DumpCell::Kind kind) {
    DumpCell cell;
    cell.kind = kind;
    return cell;
  }
  static DumpCell Integer(int64_t value) {
    DumpCell cell = Cell(DumpCell::kInteger);
    cell.integer = value;
    return cell;
  }
  static DumpCell Real(double value) {
    DumpCell cell = Cell(DumpCell::kReal);
    cell.real = value;
    return cell;
  }

  // True when the event is taken care of already: after a type fault every
  // event is ignored, and a value being skipped swallows its events.
  bool Passed(int depth_change) {
    if (failed()) return true;
    if (!skipping()) return false;
    SkipEvent(depth_change);
    return true;
  }

  bool Scalar(std::string_view kind, DumpCell cell, std::string_view text = {});
  // Stores a container value of a row, which is kept only as its kind, and
  // skips its contents.
  void ContainerCell(DumpCell::Kind kind);

  DumpRows& Rows() { return out_.Tables[table_]; }
  const DumpRows& Rows() const { return out_.Tables[table_]; }
  // Where a type fault lies, for its message: "tables"."host"[3].
  std::string TableWhere() const {
    return "\"tables\".\"" + std::string(syncTables[table_].name) + "\"";
  }
  std::string RowWhere() const { return TableWhere() + "[" + std::to_string(Rows().size()) + "]"; }

  syncDump& out_;
  const BufferedJsonStream& stream_;
  std::optional<size_t> number_too_big_;
  State state_ = kTop;
  size_t table_ = 0;
  size_t column_ = 0;
  size_t row_ = 0;  // the row being read
};

bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    DecodedRune r = DecodeRune(text, pos);
    if (!r.valid) return false;
    pos += r.size;
  }
  return true;
}

// The values RapidJSON's own conversion would give, computed exactly:
// integers that fit stay integers, all others become the nearest double.
bool DumpHandler::RawNumber(const char* s, rapidjson::SizeType n, bool) {
  const char* end = s + n;
  if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
    int64_t i = 0;
    if (auto [p, ec] = std::from_chars(s, end, i); ec == std::errc() && p == end) return Int64(i);
    uint64_t u = 0;
    if (auto [p, ec] = std::from_chars(s, end, u); ec == std::errc() && p == end) return Uint64(u);
  }
  // glibc's strtod rounds correctly; the text is a JSON number, so all of
  // it is read.
  double d = std::strtod(std::string(s, n).c_str(), nullptr);
  if (std::isinf(d)) {
    number_too_big_ = stream_.Tell() - n;
    return false;
  }
  return Double(d);
}

bool DumpHandler::Scalar(std::string_view kind, DumpCell cell, std::string_view text) {
  if (Passed(0)) return true;
  switch (state_) {
    case kTop:
      if (kind != kJsonNull) TypeError("Dump", kJsonObject, kind);
      state_ = kDone;
      break;
    case kExpectVersion:
      if (kind == kJsonNumber && cell.kind == DumpCell::kInteger) {
        out_.Version = cell.integer;
      } else if (kind == kJsonNull) {
        out_.Version.reset();
      } else {
        TypeError("\"version\"", kJsonInteger, kind);
      }
      state_ = kInDoc;
      break;
    case kExpectTables:
      if (kind != kJsonNull) TypeError("\"tables\"", kJsonObject, kind);
      for (DumpRows& rows : out_.Tables) rows.Clear();
      state_ = kInDoc;
      break;
    case kExpectTable:
      if (kind != kJsonNull) TypeError(TableWhere(), kJsonArray, kind);
      Rows().Clear();
      state_ = kInTables;
      break;
    case kInTable:
      // A null row is a row without any member, and so without an id.
      if (kind == kJsonNull) Rows().AddRow();
      else TypeError(RowWhere(), kJsonObject, kind);
      break;
    case kExpectCell:
      // The export writes each byte that is not UTF-8 as U+FFFD, so such a
      // text (raw bytes, or a lone surrogate from a \u escape) would not come
      // back as it went: an id would return as another row.
      if (cell.kind == DumpCell::kText && !IsUtf8(text)) {
        TypeError(TableWhere() + "[" + std::to_string(row_) + "].\"" +
                      std::string(syncTables[table_].columns[column_]) + "\"",
                  "Text in UTF-8", "ungueltige Kodierung");
      }
      Rows().Set(row_, column_, cell, text);
      state_ = kInRow;
      break;
    default:
      break;  // the reader allows no other place for a value
  }
  return true;
}

void DumpHandler::ContainerCell(DumpCell::Kind kind) {
  Rows().Set(row_, column_, Cell(kind));
  state_ = kInRow;
  BeginSkip();
  SkipEvent(+1);
}

bool DumpHandler::Key(const char* s, rapidjson::SizeType n, bool) {
  if (Passed(0)) return true;
  std::string_view key(s, n);
  switch (state_) {
    case kInDoc: {
      int field = MatchKey(key, kTopKeys);
      if (field < 0) BeginSkip();
      else state_ = field == 0 ? kExpectVersion : kExpectTables;
      break;
    }
    case kInTables: {
      auto found = std::ranges::find(syncTables, key, &SyncTable::name);
      if (found == syncTables.end()) {
        BeginSkip();
      } else {
        table_ = static_cast<size_t>(found - syncTables.begin());
        state_ = kExpectTable;
      }
      break;
    }
    case kInRow: {
      auto columns = syncTables[table_].columns;
      auto found = std::ranges::find(columns, key);
      if (found == columns.end()) {
        BeginSkip();
      } else {
        column_ = static_cast<size_t>(found - columns.begin());
        state_ = kExpectCell;
      }
      break;
    }
    default:
      break;
  }
  return true;
}

bool DumpHandler::StartObject() {
  if (Passed(+1)) return true;
  switch (state_) {
    case kTop: state_ = kInDoc; break;
    case kExpectVersion: TypeError("\"version\"", kJsonInteger, kJsonObject); break;
    case kExpectTables: state_ = kInTables; break;
    case kExpectTable: TypeError(TableWhere(), kJsonArray, kJsonObject); break;
    case kInTable:
      row_ = Rows().AddRow();
      state_ = kInRow;
      break;
    case kExpectCell: ContainerCell(DumpCell::kObject); break;
    default: break;
  }
  return true;
}

bool DumpHandler::StartArray() {
  if (Passed(+1)) return true;
  switch (state_) {
    case kTop: TypeError("Dump", kJsonObject, kJsonArray); break;
    case kExpectVersion: TypeError("\"version\"", kJsonInteger, kJsonArray); break;
    case kExpectTables: TypeError("\"tables\"", kJsonObject, kJsonArray); break;
    case kExpectTable:
      // A table named twice keeps the rows of its last list.
      Rows().Clear();
      state_ = kInTable;
      break;
    case kInTable: TypeError(RowWhere(), kJsonObject, kJsonArray); break;
    case kExpectCell: ContainerCell(DumpCell::kArray); break;
    default: break;
  }
  return true;
}

bool DumpHandler::EndObject(rapidjson::SizeType) {
  if (Passed(-1)) return true;
  switch (state_) {
    case kInDoc: state_ = kDone; break;
    case kInTables: state_ = kInDoc; break;
    case kInRow: state_ = kInTable; break;
    default: break;
  }
  return true;
}

bool DumpHandler::EndArray(rapidjson::SizeType) {
  if (Passed(-1)) return true;
  if (state_ == kInTable) state_ = kInTables;
  return true;
}

}  // namespace

Result<syncDump> ReadDump(InStream& in) {
  syncDump dump;
  for (size_t t = 0; t < syncTables.size(); ++t) {
    dump.Tables[t] = DumpRows(syncTables[t].columns.size());
  }

  BufferedJsonStream stream(in);
  DumpHandler handler(dump, stream);
  rapidjson::Reader reader;
  // Numbers are converted by the handler: RapidJSON's full-precision
  // conversion reads past its digits on some long numbers and crashes.
  rapidjson::ParseResult result =
      reader.Parse<rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag>(stream,
                                                                                              handler);
  if (!stream.error().ok()) return Fail(stream.error().Wrap("JSON ungueltig"));
  if (handler.number_too_big()) {
    return Fail("JSON ungueltig: " +
                DescribeParseError(rapidjson::kParseErrorNumberTooBig, *handler.number_too_big()));
  }
  if (result.IsError()) {
    return Fail("JSON ungueltig: " + DescribeParseError(result.Code(), result.Offset()));
  }
  if (handler.type_error()) return Fail("JSON ungueltig: " + *handler.type_error());
  return dump;
}

}  // namespace korvane
