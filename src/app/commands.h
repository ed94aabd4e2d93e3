// Every word the entry routes, as tables of rows (cli/command.h): the app's
// own words (version with its dash forms, "hilfe", and the hidden
// completion word; init and migrate), each capability's table, and serve,
// which the app wraps around the web overview because its default address
// comes from the configuration. The entry dispatches from these tables, and
// the completion and "hilfe" read them, in the order ForEachTable visits
// them. Constant data; a command runs on the caller's thread.
#pragma once
#include <span>
#include <string_view>

#include "cli/command.h"

namespace korvane::app {

// The tables of the entry, in order.
std::span<const cli::CommandTable> Tables();

// Calls visit(table) for each table of the entry in order; a table is a
// cli::CommandTable.
template <class Visit>
void ForEachTable(Visit&& visit) {
  for (cli::CommandTable table : Tables()) visit(table);
}

// The row of the command word in the entry's tables, or null.
const cli::Command* FindCommand(std::string_view word);

}  // namespace korvane::app
