// The shape every inventory listing shares: a header line of upper-case
// titles, one aligned line per result row, and a "keine" line when there is
// no row. A listing that fails before its final flush writes none of its
// held lines.
#pragma once
#include <initializer_list>
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// Prints the header, one line per row of the query (its columns joined by
// tabs; the query gives "-" for absent values itself), or none when there is
// no row. The texts of params are bound to the query's parameters 1, 2, ...
Status ListRows(store::Db& db, OutStream& out, std::string_view sql, std::string_view header,
                std::string_view none, std::initializer_list<std::string_view> params = {});

}  // namespace korvane::inventory
