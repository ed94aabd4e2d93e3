// Record listings: the row objects, the filter check per row, and the text
// form through the column writer, all of it held until the end.
#include "cli/record_listing.h"

#include <algorithm>
#include <numeric>

#include "base/column_writer.h"
#include "base/csv.h"
#include "base/terminal_stream.h"
#include "base/utf8.h"

namespace korvane::cli {

using store::Db;
using store::Params;
using store::Stmt;
using store::Value;
using store::ValueType;

namespace {

// Turns the rows of a query into a text table, CSV or JSON. ListRecords prepares the statement and
// resolves filter fields and text cells to column numbers through a RecordLayout before it writes
// anything; StepToListed then moves from one passing row to the next for all three forms. JSON
// rows go through WriteRecord and CSV rows through CsvListing, and both are sent on whenever their
// buffer reaches this size of 1048576 bytes. Text lines are held by a ColumnWriter until the final
// flush.
constexpr size_t kJsonPiece = size_t{1} << 20;

// Keeps NULL apart from an empty text: the filter "FELD=" passes the first and not the second.
std::optional<std::string_view> ValueOf(const Stmt& row, int column) {
  if (row.ColumnIsNull(column)) return std::nullopt;
  return row.ColumnText(column);
}

Status WriteValue(JsonOut& json, const Stmt& row, int column) {
  const Value value = row.ColumnValue(column);
  switch (value.type) {
    case ValueType::kNull: json.Null(); break;
    case ValueType::kInteger: json.Integer(value.integer); break;
    case ValueType::kReal:
      // JSON has no form for an infinite number, so the record fails with the column's name
      // instead of holding a made-up value.
      if (!json.Real(value.real)) {
        return Status::Error(std::string(row.ColumnName(column)) +
                             ": unendliche Zahl hat keine JSON-Form");
      }
      break;
    default: json.Text(value.text);  // a BLOB as a text of the same bytes, as in the dump
  }
  return Status();
}

// The filters with their columns, or the error for the first unknown field.
Result<std::vector<int>> FilterColumns(const RecordLayout& layout,
                                       std::span<const FieldFilter> filters) {
  // Entry i is the column of filter i; Passes pairs the two lists by position.
  std::vector<int> columns;
  for (const FieldFilter& filter : filters) {
    auto column = layout.Column(filter.field);
    if (!column) return Fail(UnknownField(filter.field, layout.names()));
    columns.push_back(*column);
  }
  return columns;
}

// A row must pass all filters, and with none given every row passes.
bool Passes(const Stmt& row, std::span<const FieldFilter> filters, std::span<const int> columns) {
  for (size_t i = 0; i < filters.size(); ++i) {
    if (!FilterMatches(filters[i], ValueOf(row, columns[i]))) return false;
  }
  return true;
}

// Steps stmt to its next row that passes the request's filters (on their
// columns) and its keep; false at the end.
Result<bool> StepToListed(Stmt& stmt, const ListRequest& request,
                          std::span<const int> filter_columns) {
  for (;;) {
    auto row = stmt.Step();
    // An error and the end of the rows both go back to the caller unchanged.
    if (!row || !*row) return row;
    if (!Passes(stmt, request.filters, filter_columns)) continue;
    // Asked after the filters, so keep runs only for rows that have passed them.
    if (request.keep && !request.keep(stmt)) continue;
    return true;
  }
}

// The CSV form of the rows that pass: written in pieces, as the JSON form.
class CsvListing {
 public:
  CsvListing(OutStream& out, const Stmt& stmt, const ListRequest& request)
      : out_(out), request_(request), line_end_(out.IsTerminal() ? "\n" : "\r\n") {
    for (int column = 0; column < stmt.ColumnCount(); ++column)
      fields_.push_back(stmt.ColumnName(column));
    for (const std::string& name : request.csv_columns) fields_.push_back(name);
    // The header goes into the buffer at once, so the final Flush prints it even when no row
    // passes. Row then reuses the same slots of fields_ for values.
    AppendCsvRecord(text_, fields_, line_end_);
  }
  Status Row(const Stmt& row) {
    const size_t count = static_cast<size_t>(row.ColumnCount());
    for (size_t column = 0; column < count; ++column)
      fields_[column] = ValueOf(row, static_cast<int>(column)).value_or("");
    // fields_ holds views into these strings, so they must live until the record is appended
    // below.
    std::vector<std::string> extra;
    if (request_.csv_values) extra = request_.csv_values(row);
    // The extra columns follow the query's: with three of those and two extras, they fill slots 3
    // and 4. A value csv_values does not give becomes an empty field, so each record is as wide as
    // the header.
    for (size_t i = 0; i < request_.csv_columns.size(); ++i)
      fields_[count + i] = i < extra.size() ? std::string_view(extra[i]) : std::string_view();
    AppendCsvRecord(text_, fields_, line_end_);
    if (text_.size() < kJsonPiece) return Status();
    return Flush();
  }
  // Also has to be called once after the last row, for the rest that never filled a piece.
  Status Flush() {
    Status st = out_.Write(text_);
    text_.clear();
    return st;
  }

 private:
  OutStream& out_;
  // Held by reference, so the request must outlive this object.
  const ListRequest& request_;
  std::string_view line_end_;
  std::vector<std::string_view> fields_;
  std::string text_;
};

}  // namespace

RecordLayout::RecordLayout(const Stmt& stmt) {
  const int count = stmt.ColumnCount();
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // Sorts column numbers by name, which keeps names_ and columns_ parallel: columns "b", "a", "c"
  // give the names a, b, c and the numbers 1, 0, 2.
  std::ranges::sort(order, {}, [&](int column) { return stmt.ColumnName(column); });
  for (int column : order) {
    names_.emplace_back(stmt.ColumnName(column));
    columns_.push_back(column);
  }
}

std::optional<int> RecordLayout::Column(std::string_view name) const {
  // The binary search relies on the sorted names. It finds the first name not less than the one
  // sought, hence the check for equality.
  auto found = std::ranges::lower_bound(names_, name);
  if (found == names_.end() || *found != name) return std::nullopt;
  return columns_[static_cast<size_t>(found - names_.begin())];
}

Status WriteRecord(JsonOut& json, const Stmt& row, const RecordLayout& layout,
                   std::span<const ExtraMember> extras) {
  json.BeginObject();
  auto extra = extras.begin();
  // Merges two sorted lists: columns a and d with extras b and e come out as a, b, d, e. The loop
  // takes one turn beyond the last column to write the extras that sort after it.
  for (size_t m = 0; m <= layout.names().size(); ++m) {
    const bool last = m == layout.names().size();
    while (extra != extras.end() && (last || extra->name < layout.names()[m])) {
      json.Key(extra->name);
      Status st = extra->write(json);
      if (!st.ok()) return st;
      ++extra;
    }
    if (last) break;
    json.Key(layout.names()[m]);
    Status st = WriteValue(json, row, layout.ColumnAt(m));
    if (!st.ok()) return st;
  }
  json.EndObject();
  return Status();
}

// On an error the array is left open in json, so what it holds by then is not a complete document.
Status WriteRecords(Db& db, JsonOut& json, std::string_view sql, Params params) {
  auto stmt = db.Prepare(sql, params);
  if (!stmt) return stmt.error();
  const RecordLayout layout(*stmt);
  json.BeginArray();
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    Status st = WriteRecord(json, *stmt, layout);
    if (!st.ok()) return st;
  }
  json.EndArray();
  return Status();
}

Status WriteRecordById(Db& db, OutStream& out, std::string_view sql, std::string_view id,
                       std::string_view missing, std::span<const ExtraMember> extras) {
  auto stmt = db.Prepare(sql, {id});
  if (!stmt) return stmt.error();
  auto row = stmt->Step();
  if (!row) return row.error();
  if (!*row) return Status::Error(std::string(missing));
  // The object is built in full before anything is written, so an error in a column or an extra
  // member leaves out untouched.
  std::string text;
  JsonOut json(text);
  Status st = WriteRecord(json, *stmt, RecordLayout(*stmt), extras);
  if (!st.ok()) return st;
  text += '\n';
  return out.WriteUnmasked(text);
}

Status ListRecords(Db& db, OutStream& out, const RecordListing& listing, const ListRequest& request,
                   Params params) {
  auto stmt = db.Prepare(listing.sql, params);
  if (!stmt) return stmt.error();
  const RecordLayout layout(*stmt);
  auto filter_columns = FilterColumns(layout, request.filters);
  if (!filter_columns) return filter_columns.error();
  std::vector<int> text_columns;
  for (const TextColumn& cell : listing.text) {
    auto column = layout.Column(cell.name);
    // The listing names a cell its own query does not return; this is found before the first row
    // is read.
    if (!column) return Status::Error("Spalte " + std::string(cell.name) + " fehlt");
    text_columns.push_back(*column);
  }

  // JSON wins when both forms are asked for.
  if (!request.json && request.csv) {
    CsvListing csv(out, *stmt, request);
    // The limit counts rows that passed, not rows read. A limit of 0 prints the header alone.
    for (size_t listed = 0; listed < request.limit; ++listed) {
      auto row = StepToListed(*stmt, request, *filter_columns);
      if (!row) return row.error();
      if (!*row) break;
      Status st = csv.Row(*stmt);
      if (!st.ok()) return st;
    }
    return csv.Flush();
  }

  std::string json_text;
  JsonOut json(json_text);
  ColumnWriter writer(out);
  if (request.json) {
    json.BeginArray();
  } else {
    Status st = writer.Write(listing.header);
    if (!st.ok()) return st;
  }
  size_t listed = 0;
  std::string line;
  while (listed < request.limit) {
    auto row = StepToListed(*stmt, request, *filter_columns);
    if (!row) return row.error();
    if (!*row) break;
    // Counted before the forms part, so the limit holds for JSON and text alike.
    ++listed;
    if (request.json) {
      const std::vector<ExtraMember> extras =
          request.extras ? request.extras(*stmt) : std::vector<ExtraMember>();
      Status st = WriteRecord(json, *stmt, layout, extras);
      if (!st.ok()) return st;
      // Unlike the text, which aligns its columns over all rows, the JSON
      // goes out in pieces: a listing of any size needs no more memory than
      // one piece.
      if (json_text.size() >= kJsonPiece) {
        st = out.WriteUnmasked(json_text);
        if (!st.ok()) return st;
        json_text.clear();
      }
      continue;
    }
    line.clear();
    for (size_t i = 0; i < text_columns.size(); ++i) {
      if (i > 0) line += '\t';
      auto value = ValueOf(*stmt, text_columns[i]);
      std::string_view cell = value ? *value : "-";
      // The cut is made on the stored value, before AppendValue prepares it for the stream, and
      // the "-" of an absent value is left alone.
      if (value && listing.text[i].max_chars > 0)
        cell = FirstChars(cell, listing.text[i].max_chars);
      AppendValue(line, cell, out);
    }
    line += '\n';
    Status st = writer.Write(line);
    if (!st.ok()) return st;
  }
  if (request.json) {
    json.EndArray();
    // The last piece is what remains after the earlier ones, with the closing bracket; with no
    // rows it is the whole empty array.
    json_text += '\n';
    return out.WriteUnmasked(json_text);
  }
  // Also reached when there were rows but the filters or keep turned all of them away.
  if (listed == 0) {
    Status st = writer.Write(listing.none);
    if (!st.ok()) return st;
  }
  return writer.Flush();
}

Status ListPlainOrRecords(Db& db, OutStream& out, const ListingWords& words,
                          std::string_view plain_sql, const RecordListing& records,
                          const RecordListing& with_retired) {
  // The filters are a view into words, which outlives the calls below; the limit stays at its
  // default, so all passing rows are listed.
  const ListRequest request{.json = words.json, .csv = words.csv, .filters = words.filters};
  // Tested first, so retired rows are listed in whichever form and with whatever filters were
  // given.
  if (words.retired) return ListRecords(db, out, with_retired, request);
  if (!words.json && !words.csv && words.filters.empty()) {
    return ListRows(db, out, {plain_sql, records.header, records.none});
  }
  return ListRecords(db, out, records, request);
}

}  // namespace korvane::cli
