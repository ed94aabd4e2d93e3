// Listings read from a query that gives every column of its rows (its
// table's "records" query): printed as the aligned text table, showing some
// of the columns, or as a JSON array of row objects holding all of them,
// each under its column's name, in the dump's layout. Both forms keep only
// the rows that pass every filter (cli/listing_words.h), whose fields are
// the query's column names. Runs on the caller's thread with its handle.
// On an error the text form writes nothing; the JSON form, written in
// pieces of 1 MiB, may have written its first pieces (of a listing of more
// than 1 MiB) when the store fails to read a later row.
//
// The CSV form (base/csv.h) holds every column, as JSON does, in the
// query's order: a header line of the column names, then one record per
// row, an absent value as an empty field. Records end with CRLF, or with a
// line feed on a terminal (which masks control characters, the CR too). It
// goes out in pieces as the JSON form does.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "base/json_out.h"
#include "base/status.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "store/sqlite_db.h"

namespace korvane::cli {

// A cell of the text form: the column of that name, cut to its first
// max_chars characters (0: whole), "-" when it has no value.
struct TextColumn {
  std::string_view name;
  size_t max_chars = 0;
};

struct RecordListing {
  std::string_view sql;
  std::string_view header;  // of the text form, written also when there is no row
  std::string_view none;    // written instead of rows when there is none
  std::span<const TextColumn> text;
};

// A query's columns as JSON members: their names in byte order.
class RecordLayout {
 public:
  // REQUIRES: stmt is prepared.
  explicit RecordLayout(const store::Stmt& stmt);
  // The column names, sorted.
  const std::vector<std::string>& names() const { return names_; }
  // The column of a name, if the query has it.
  std::optional<int> Column(std::string_view name) const;
  int ColumnAt(size_t member) const { return columns_[member]; }

 private:
  std::vector<std::string> names_;
  std::vector<int> columns_;  // by member
};

// A member of a row object that is not a column, such as a nested list.
struct ExtraMember {
  std::string_view name;
  std::function<Status(JsonOut&)> write;
};

// Writes the current row of row as one object: its columns and the extra
// members (given in byte order of their names) merged by name.
Status WriteRecord(JsonOut& json, const store::Stmt& row, const RecordLayout& layout,
                   std::span<const ExtraMember> extras = {});

// Writes every row of sql (params bound) as a JSON array of row objects.
Status WriteRecords(store::Db& db, JsonOut& json, std::string_view sql, store::Params params = {});

// Writes the row of sql (id bound) as one JSON object with the extra
// members, and a newline; `missing` is the error when there is no row.
Status WriteRecordById(store::Db& db, OutStream& out, std::string_view sql, std::string_view id,
                       std::string_view missing, std::span<const ExtraMember> extras = {});

struct ListRequest {
  bool json = false;
  bool csv = false;  // when json is false
  std::span<const FieldFilter> filters = {};
  size_t limit = static_cast<size_t>(-1);  // the first rows that pass, at most this many
  // For listings that keep rows by more than their own columns: whether
  // the current row passes too (none: every row), and the members its JSON
  // object has beside its columns, in byte order of their names (none:
  // no others).
  std::function<bool(const store::Stmt& row)> keep = {};
  std::function<std::vector<ExtraMember>(const store::Stmt& row)> extras = {};
  // The CSV form's columns after the query's (their names), and the current
  // row's values of them, one per name.
  std::vector<std::string> csv_columns = {};
  std::function<std::vector<std::string>(const store::Stmt& row)> csv_values = {};
};

// The rows of listing.sql (params bound) that pass every filter, at most
// request.limit of them, in the query's order. A filter's field that is
// not a column: UnknownField, before anything is written.
Status ListRecords(store::Db& db, OutStream& out, const RecordListing& listing,
                   const ListRequest& request, store::Params params = {});

// A table's listing as its "list" command gives it: with --stillgelegte,
// ListRecords of with_retired (the live and the retired rows, each with its
// deletion mark); else without --json, --csv and a filter, the aligned
// lines of plain_sql (the text columns alone, read quicker than the
// records) under records.header; else ListRecords of records. Either
// ListRecords takes the form and the filters the words ask for.
Status ListPlainOrRecords(store::Db& db, OutStream& out, const ListingWords& words,
                          std::string_view plain_sql, const RecordListing& records,
                          const RecordListing& with_retired);

}  // namespace korvane::cli
