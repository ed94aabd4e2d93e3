// The JSON body of the API endpoints: rows as one compact array of objects
// whose members are all strings, in byte order of their names.
#pragma once
#include <string>

#include "backend/06-web.h"

namespace korvane {

// "[{...},{...}]\n"; "[]\n" for no rows. Strings escaped as in the dump.
std::string RowsJson(const Rows& rows);

}  // namespace korvane
