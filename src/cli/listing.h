// The shape every listing of the command line shares: a header line of
// upper-case titles, one aligned line per result row, and a "keine" line
// when there is no row. A listing that fails before its final flush writes
// none of its held lines. Runs on the caller's thread with its handle.
#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::cli {

// A query (from its table's query home) and the texts around its rows.
struct Listing {
  std::string_view sql;
  std::string_view header;  // written first, also when there is no row
  std::string_view none;    // written instead of rows when there is none
};

// Appends the cells of the current row of stmt to line, for out (see
// AppendValue): tab-separated, without the final line feed.
using RowFormat =
    std::function<void(const store::Stmt& row, const OutStream& out, std::string& line)>;

// Every column as it is, joined by tabs (the query gives "-" for absent
// values itself).
void AppendColumns(const store::Stmt& row, const OutStream& out, std::string& line);

// Prints listing.header, one line per row of listing.sql with params bound
// to its parameters 1, 2, ..., each made by format, or listing.none when
// there is no row.
Status ListRows(store::Db& db, OutStream& out, const Listing& listing, store::Params params = {},
                const RowFormat& format = AppendColumns);

// The listings one after another, each with params, a blank line between
// each two: the blocks of a record's text form.
Status ListBlocks(store::Db& db, OutStream& out, std::span<const Listing> blocks,
                  store::Params params);

}  // namespace korvane::cli
