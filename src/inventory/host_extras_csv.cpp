// The CSV columns of hosts' groups and variables.
#include <set>

#include "inventory/host_extras.h"

namespace korvane::inventory {

namespace {
constexpr std::string_view kGroupsColumn = "gruppen";
}  // namespace

// Takes the union over all hosts, so that every row can share one header. With one host holding b,
// another a and b, and one of them in a group, the result is gruppen, a, b.
std::vector<std::string> ExtraCsvColumns(const HostExtras& extras) {
  bool groups = false;
  std::set<std::string> keys;
  for (const auto& [id, extra] : extras.by_host) {
    groups = groups || !extra.groups.empty();
    for (const auto& [key, value] : extra.variables) keys.insert(key);
  }
  std::vector<std::string> columns;
  // Must come first: ExtraCsvValues recognises the groups column only at index 0.
  if (groups) columns.emplace_back(kGroupsColumn);
  columns.insert(columns.end(), keys.begin(), keys.end());
  return columns;
}

std::vector<std::string> ExtraCsvValues(const HostExtra& extra,
                                        std::span<const std::string> columns) {
  std::vector<std::string> values;
  for (size_t i = 0; i < columns.size(); ++i) {
    // With the groups column in front, a later column of the same name is looked up as a variable.
    if (i == 0 && columns[i] == kGroupsColumn) {
      std::string joined;
      for (const std::string& group : extra.groups) {
        if (!joined.empty()) joined += ' ';
        joined += group;
      }
      values.push_back(std::move(joined));
      continue;
    }
    auto found = extra.variables.find(columns[i]);
    // A missing variable still yields a cell; skipping it would shift the host's later values
    // under the wrong headers.
    values.push_back(found == extra.variables.end() ? std::string() : found->second);
  }
  return values;
}

}  // namespace korvane::inventory
