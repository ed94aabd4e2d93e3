// Files compiled into the program: the schema scripts and the page template.
// The arrays are generated at build time; they are constant and thread-safe.
#pragma once
#include <span>
#include <string_view>

namespace korvane {

struct EmbeddedFile {
  std::string_view name;  // e.g. "schema/0001-init.sql"
  std::string_view data;
};

// The schema scripts, each named "schema/<file>", in ascending name order.
std::span<const EmbeddedFile> schemaFiles();
// The page templates, each under its bare file name.
std::span<const EmbeddedFile> templateFiles();

}  // namespace korvane
