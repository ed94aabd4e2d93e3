// Files compiled into the program, such as the schema scripts and the page
// template. The build generates one array per set of files (cmake/embed.cmake)
// and a function that returns it; the library that owns the files declares
// that function. The arrays are constant and thread-safe.
#pragma once
#include <string_view>

namespace korvane {

struct EmbeddedFile {
  std::string_view name;  // e.g. "schema/0001-init.sql"
  std::string_view data;
};

}  // namespace korvane
