// Reads a dump with RapidJSON's SAX reader straight into compact rows:
// "version" and "tables" matched ignoring letter case, table and column
// names exactly, unknown members skipped, wrong kinds reported.
#include "replication/dump_reader.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/json_input_stream.h"
#include "base/json_read.h"
#include "base/key_match.h"
#include "base/utf8.h"

namespace korvane::replication {

namespace {

constexpr std::string_view kTopKeys[] = {"version", "tables"};
constexpr std::string_view kJsonInteger = "Ganzzahl";
constexpr std::string_view kObject = JsonKindName(JsonKind::kObject);
constexpr std::string_view kArray = JsonKindName(JsonKind::kArray);

// The dump's state table: where in the document the reader stands, which
// table, row and column a value belongs to.
class DumpReader : public JsonEventReader<DumpReader> {
 public:
  explicit DumpReader(Dump& out) : out_(out) {}

  void OnScalar(const JsonScalar& value);
  void OnStart(JsonKind kind);
  void OnKey(std::string_view key);
  void OnEnd(JsonKind kind);

 private:
  enum State {
    kTop,
    kInDoc,
    kExpectVersion,
    kExpectTables,
    kInTables,
    kExpectTable,
    kInTable,
    kInRow,
    kExpectCell,
    kDone
  };

  static DumpCell Cell(DumpCell::Kind kind) {
    DumpCell cell;
    cell.kind = kind;
    return cell;
  }
  static DumpCell CellOf(const JsonScalar& value);

  DumpRows& Rows() { return out_.tables[table_]; }
  const DumpRows& Rows() const { return out_.tables[table_]; }
  // Where a type fault lies, for its message: "tables"."host"[3].
  std::string TableWhere() const {
    return "\"tables\".\"" + std::string(TableAt(table_).name) + "\"";
  }
  std::string RowWhere() const { return TableWhere() + "[" + std::to_string(Rows().size()) + "]"; }
  std::string CellWhere() const {
    return TableWhere() + "[" + std::to_string(row_) + "].\"" +
           std::string(TableAt(table_).columns[column_]) + "\"";
  }
  // Stores a container value of a row, which is kept only as its kind, and
  // skips its contents.
  void ContainerCell(DumpCell::Kind kind) {
    Rows().AddCell(column_, Cell(kind));
    state_ = kInRow;
    SkipContainer();
  }

  Dump& out_;
  State state_ = kTop;
  size_t table_ = 0;
  size_t column_ = 0;
  size_t row_ = 0;  // the row being read
};

// Booleans are stored as 1 and 0, as SQLite has them.
DumpCell DumpReader::CellOf(const JsonScalar& value) {
  DumpCell cell;
  switch (value.kind) {
    case JsonKind::kNull: cell.kind = DumpCell::kNull; break;
    case JsonKind::kBool:
      cell.kind = DumpCell::kInteger;
      cell.integer = value.boolean ? 1 : 0;
      break;
    case JsonKind::kNumber:
      if (value.is_integer) {
        cell.kind = DumpCell::kInteger;
        cell.integer = value.integer;
      } else {
        cell.kind = DumpCell::kReal;
        cell.real = value.real;
      }
      break;
    default: cell.kind = DumpCell::kText; break;
  }
  return cell;
}

void DumpReader::OnScalar(const JsonScalar& value) {
  switch (state_) {
    case kTop:
      if (value.kind != JsonKind::kNull) TypeError("Dump", kObject, value.kind);
      state_ = kDone;
      break;
    case kExpectVersion:
      if (value.kind == JsonKind::kNumber && value.is_integer) {
        out_.version = value.integer;
      } else if (value.kind == JsonKind::kNull) {
        out_.version.reset();
      } else {
        TypeError("\"version\"", kJsonInteger, value.kind);
      }
      state_ = kInDoc;
      break;
    case kExpectTables:
      if (value.kind != JsonKind::kNull) TypeError("\"tables\"", kObject, value.kind);
      for (DumpRows& rows : out_.tables) rows.Clear();
      state_ = kInDoc;
      break;
    case kExpectTable:
      if (value.kind != JsonKind::kNull) TypeError(TableWhere(), kArray, value.kind);
      Rows().Clear();
      state_ = kInTables;
      break;
    case kInTable:
      // A null row is a row without any member, and so without an id.
      if (value.kind == JsonKind::kNull)
        Rows().AddRow();
      else
        TypeError(RowWhere(), kObject, value.kind);
      break;
    case kExpectCell:
      // The export writes each byte that is not UTF-8 as U+FFFD, so such a
      // text (raw bytes, or a lone surrogate from a \u escape) would not come
      // back as it went: an id would return as another row.
      if (value.kind == JsonKind::kString && !IsUtf8(value.text)) {
        TypeError(CellWhere(), "Text in UTF-8", "ungueltige Kodierung");
      }
      Rows().AddCell(column_, CellOf(value), value.text);
      state_ = kInRow;
      break;
    default: break;  // the reader allows no other place for a value
  }
}

void DumpReader::OnKey(std::string_view key) {
  switch (state_) {
    case kInDoc: {
      int field = MatchKey(key, kTopKeys);
      if (field < 0)
        SkipValue();
      else
        state_ = field == 0 ? kExpectVersion : kExpectTables;
      break;
    }
    case kInTables: {
      size_t found = kDumpTableCount;
      for (size_t t = 0; t < kDumpTableCount; ++t) {
        if (TableAt(t).name == key) found = t;
      }
      if (found == kDumpTableCount) {
        SkipValue();
      } else {
        table_ = found;
        state_ = kExpectTable;
      }
      break;
    }
    case kInRow: {
      auto columns = TableAt(table_).columns;
      auto found = std::ranges::find(columns, key);
      if (found == columns.end()) {
        SkipValue();
      } else {
        column_ = static_cast<size_t>(found - columns.begin());
        state_ = kExpectCell;
      }
      break;
    }
    default: break;
  }
}

void DumpReader::OnStart(JsonKind kind) {
  const bool object = kind == JsonKind::kObject;
  switch (state_) {
    case kTop:
      if (object)
        state_ = kInDoc;
      else
        TypeError("Dump", kObject, kind);
      break;
    case kExpectVersion: TypeError("\"version\"", kJsonInteger, kind); break;
    case kExpectTables:
      if (object)
        state_ = kInTables;
      else
        TypeError("\"tables\"", kObject, kind);
      break;
    case kExpectTable:
      if (object) {
        TypeError(TableWhere(), kArray, kind);
      } else {
        // A table named twice keeps the rows of its last list.
        Rows().Clear();
        out_.named[table_] = true;
        state_ = kInTable;
      }
      break;
    case kInTable:
      if (object) {
        row_ = Rows().AddRow();
        state_ = kInRow;
      } else {
        TypeError(RowWhere(), kObject, kind);
      }
      break;
    case kExpectCell: ContainerCell(object ? DumpCell::kObject : DumpCell::kArray); break;
    default: break;
  }
}

void DumpReader::OnEnd(JsonKind kind) {
  if (kind == JsonKind::kArray) {
    if (state_ == kInTable) state_ = kInTables;
    return;
  }
  switch (state_) {
    case kInDoc: state_ = kDone; break;
    case kInTables: state_ = kInDoc; break;
    case kInRow: state_ = kInTable; break;
    default: break;
  }
}

}  // namespace

Result<Dump> ReadDump(InStream& in) {
  Dump dump;
  for (size_t t = 0; t < kDumpTableCount; ++t) {
    dump.tables[t] = DumpRows(TableAt(t).columns.size());
  }

  BufferedJsonStream stream(in);
  DumpReader reader(dump);
  rapidjson::ParseResult result;
  try {
    result = ParseJson<rapidjson::kParseStopWhenDoneFlag>(stream, reader);
  } catch (const std::bad_alloc&) {
    // What was read is given back before the message is made.
    for (DumpRows& rows : dump.tables) rows.Clear();
    return Fail("zu wenig Arbeitsspeicher fuer den Dump (Byte " + std::to_string(stream.Tell()) +
                ")");
  }
  if (!stream.error().ok()) return Fail(stream.error().Wrap("JSON ungueltig"));
  if (auto fault = reader.Fault(result)) return Fail("JSON ungueltig: " + *fault);
  return dump;
}

}  // namespace korvane::replication
