// Variables and groups beside a host's columns; see host_extras.h.
#include "inventory/host_extras.h"

#include <algorithm>

#include "store/each_row.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"

namespace korvane::inventory {

// A miss hands out one shared empty record, so callers such as ListHosts need no check for hosts
// without extras. A hit is a reference into by_host and holds only as long as this HostExtras
// lives and keeps that entry.
const HostExtra& HostExtras::Of(std::string_view host_id) const {
  static const HostExtra kNone;
  auto found = by_host.find(std::string(host_id));
  return found == by_host.end() ? kNone : found->second;
}

Result<HostExtras> ReadHostExtras(store::Db& db) {
  HostExtras extras;
  auto held = store::HostVariableTablesExist(db);
  if (!held) return Fail(held.error());
  // Without the tables the queries below could not be prepared; by_host stays empty, which
  // ListHosts reads as nothing to add to its records.
  if (!*held) return extras;
  // The rows of one host mostly come together: the previous one's entry is
  // kept at hand.
  std::string last_id;
  HostExtra* last = nullptr;
  const auto entry = [&](std::string_view host_id) -> HostExtra& {
    // The null test covers the first row, when last_id is still empty and no entry has been
    // chosen.
    if (last == nullptr || host_id != last_id) {
      last_id = host_id;
      // operator[] creates the entry on a host's first row. The pointer survives later insertions,
      // since unordered_map does not move its elements when it rehashes.
      last = &extras.by_host[last_id];
    }
    return *last;
  };
  Status st = store::EachRow(db, store::kLiveHostVariables, {}, [&](const store::Stmt& row) {
    // emplace keeps what is already stored, so if a key came twice for one host, the first row's
    // value would stay.
    entry(row.ColumnText(0)).variables.emplace(row.ColumnText(1), row.ColumnText(2));
  });
  if (!st.ok()) return Fail(st);
  st = store::EachRow(db, store::kLiveMemberships, {}, [&](const store::Stmt& row) {
    // Goes through the same entry function, so a host with groups but no variables gets its record
    // here.
    entry(row.ColumnText(0)).groups.emplace_back(row.ColumnText(1));
  });
  if (!st.ok()) return Fail(st);
  for (auto& [id, extra] : extras.by_host) std::ranges::sort(extra.groups);
  return extras;
}

Result<HostExtra> ReadHostExtra(store::Db& db, std::string_view host_id) {
  HostExtra extra;
  auto held = store::HostVariableTablesExist(db);
  if (!held) return Fail(held.error());
  if (!*held) return extra;
  Status st = store::EachRow(db, store::kVariablesOfHost, {host_id}, [&](const store::Stmt& row) {
    // This query is bound to one host, so key and value are columns 0 and 1, not 1 and 2 as in
    // ReadHostExtras, where the host id comes first.
    extra.variables.emplace(row.ColumnText(0), row.ColumnText(1));
  });
  if (!st.ok()) return Fail(st);
  st = store::EachRow(db, store::kGroupsOfHost, {host_id}, [&](const store::Stmt& row) {
    extra.groups.emplace_back(row.ColumnText(0));
  });
  if (!st.ok()) return Fail(st);
  return extra;
}

bool IsExtraFilter(const cli::FieldFilter& filter) {
  // The bare prefix names no variable: "var.os" is an extra filter, while "var." is left to the
  // column filters.
  return filter.field == kGroupFilter || (filter.field.starts_with(kVariableFilterPrefix) &&
                                          filter.field.size() > kVariableFilterPrefix.size());
}

// Call it only with a filter IsExtraFilter accepts: any field other than the group one is cut at
// the prefix length, and substr throws when the field is shorter than that.
bool PassesExtraFilter(const HostExtra& extra, const cli::FieldFilter& filter) {
  if (filter.field == kGroupFilter) {
    if (extra.groups.empty()) return cli::FilterMatches(filter, std::nullopt);
    for (const std::string& group : extra.groups) {
      // One matching group is enough: a host in "db" and "web" passes a filter for "web" at the
      // second turn.
      if (cli::FilterMatches(filter, group)) return true;
    }
    return false;
  }
  // The key is what follows the prefix, so "var.ansible_port" looks up "ansible_port".
  auto found = extra.variables.find(filter.field.substr(kVariableFilterPrefix.size()));
  if (found == extra.variables.end()) return cli::FilterMatches(filter, std::nullopt);
  return cli::FilterMatches(filter, found->second);
}

std::vector<cli::ExtraMember> ExtraMembers(const HostExtra& extra) {
  std::vector<cli::ExtraMember> members;
  if (!extra.groups.empty()) {
    // The callback captures the record by reference and reads it only when the JSON is written.
    members.push_back({"gruppen", [&extra](JsonOut& json) {
                         json.BeginArray();
                         for (const std::string& group : extra.groups) json.Text(group);
                         json.EndArray();
                         return Status();
                       }});
  }
  if (!extra.variables.empty()) {
    members.push_back({"variablen", [&extra](JsonOut& json) {
                         json.BeginObject();
                         for (const auto& [key, value] : extra.variables) {
                           json.Key(key);
                           json.Text(value);
                         }
                         json.EndObject();
                         return Status();
                       }});
  }
  return members;
}

}  // namespace korvane::inventory
