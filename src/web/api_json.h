// The JSON body of the API endpoints: a query's rows as one compact array of
// objects whose members are all strings, in byte order of their names.
#pragma once
#include <string>
#include <string_view>

#include "web/rows.h"

namespace korvane::web {

// "[{...},{...}]\n", "[]\n" for no rows, strings escaped as in the dump: the
// rows of QueryRows, written straight from the result. The query's error if
// it fails, also after some rows.
Result<std::string> QueryJson(store::Db& db, std::string_view sql);

}  // namespace korvane::web
