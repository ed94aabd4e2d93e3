// The JSON body of the API endpoints: a query's rows as one compact array of
// objects whose members are all strings, in byte order of their names.
#pragma once
#include <string>
#include <string_view>

#include "backend/06-web.h"

namespace korvane {

// "[{...},{...}]\n", "[]\n" for no rows, strings escaped as in the dump: the
// rows of queryRows, written straight from the result. The query's error if
// it fails, also after some rows.
Result<std::string> QueryJson(Db& db, std::string_view sql);

}  // namespace korvane
