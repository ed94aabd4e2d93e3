// The store's live hosts, variables, memberships and group variables are
// read once; each record is compared with them in memory, so that the dry
// run and the real one find the same changes, and only what changes is
// written.
#include "inventory/fleet_import.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/quote.h"
#include "base/utf8.h"
#include "base/value_set.h"
#include "inventory/address_check.h"
#include "inventory/ansible_names.h"
#include "inventory/host.h"
#include "store/change.h"
#include "store/each_row.h"
#include "store/host_queries.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"
#include "store/new_host_rows.h"

namespace korvane::inventory {

namespace {

using Vars = std::map<std::string, std::string>;

// The host fields a record may give, in the order lines name them.
constexpr std::string_view kFieldNames[] = {"arch",   "os",        "rolle",
                                            "vpn_ip", "public_ip", "kommentar"};
// An index f below this means the same field in kFieldNames, in Fields and, moved by 2, in the
// columns of kHostReach.
constexpr size_t kFieldCount = std::size(kFieldNames);

using Fields = std::array<std::optional<std::string>, kFieldCount>;

// The order has to be that of kFieldNames; swapping two entries would compare and write values
// under the wrong column.
Fields FieldsOf(const FleetHost& host) {
  return {host.arch, host.os, host.rolle, host.vpn_ip, host.public_ip, host.kommentar};
}

// A host as the store has it. Check and PlanHost take an empty id as no live host.
struct StoredHost {
  std::string id;
  Fields fields;
  Vars vars;
  std::set<std::string> groups;
};

// With tables false the vars and groups of the hosts and group_vars stay empty, so each value a
// source gives counts as new.
struct Stored {
  bool tables = false;
  std::map<std::string, StoredHost> hosts;  // by name
  std::map<std::string, Vars> group_vars;   // by group
};

// Keeps NULL apart from an empty string, so that a later comparison sees a missing value as
// different from a given one.
std::optional<std::string> Text(const store::Stmt& row, int column) {
  if (row.ColumnIsNull(column)) return std::nullopt;
  return std::string(row.ColumnText(column));
}

Result<Stored> ReadStored(store::Db& db) {
  Stored stored;
  Status st = store::EachRow(db, store::kHostReach, {std::nullopt}, [&](const store::Stmt& row) {
    StoredHost& host = stored.hosts[std::string(row.ColumnText(0))];
    host.id = std::string(row.ColumnText(1));
    // Columns 0 and 1 are name and id; the fields follow from column 2, so arch is 2 and kommentar
    // 7.
    for (size_t f = 0; f < kFieldCount; ++f) host.fields[f] = Text(row, static_cast<int>(f) + 2);
  });
  if (!st.ok()) return Fail(st);
  auto tables = store::HostVariableTablesExist(db);
  if (!tables) return Fail(tables.error());
  stored.tables = *tables;
  // The queries below read the variable tables, so a store that lacks them is done here, with its
  // hosts alone.
  if (!stored.tables) return stored;
  // The rows below name hosts by id while hosts is keyed by name. The pointers stay valid because
  // std::map does not move its nodes and no host is added after this loop.
  std::map<std::string, StoredHost*> by_id;
  for (auto& [name, host] : stored.hosts) by_id[host.id] = &host;
  auto host_of = [&](const store::Stmt& row) -> StoredHost* {
    auto found = by_id.find(std::string(row.ColumnText(0)));
    // Rows of a host that kHostReach did not return are passed over.
    return found == by_id.end() ? nullptr : found->second;
  };
  st = store::EachRow(db, store::kLiveHostVariables, {}, [&](const store::Stmt& row) {
    if (StoredHost* host = host_of(row))
      host->vars[std::string(row.ColumnText(1))] = std::string(row.ColumnText(2));
  });
  if (!st.ok()) return Fail(st);
  st = store::EachRow(db, store::kLiveMemberships, {}, [&](const store::Stmt& row) {
    if (StoredHost* host = host_of(row)) host->groups.emplace(row.ColumnText(1));
  });
  if (!st.ok()) return Fail(st);
  st = store::EachRow(db, store::kLiveGroupVariables, {}, [&](const store::Stmt& row) {
    stored.group_vars[std::string(row.ColumnText(0))][std::string(row.ColumnText(1))] =
        std::string(row.ColumnText(2));
  });
  if (!st.ok()) return Fail(st);
  return stored;
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsUtf8(name)) return false;
  // unsigned char matters: bytes of multi-byte UTF-8 characters are 0x80 or more and pass, while
  // as a signed char they would be negative and refused as below the blank.
  for (unsigned char ch : name) {
    if (ch <= ' ' || ch == 0x7F) return false;
  }
  return true;
}

std::string Named(const FleetHost& host) {
  return host.where + ": host " + Quote(host.name) + ": ";
}

// The problems of the records against the store, and the address warnings.
void Check(const Fleet& fleet, const FleetDefaults& defaults, const Stored& stored,
           std::vector<std::string>& problems, std::string& warnings) {
  std::set<std::string> seen;
  for (const FleetHost& host : fleet.hosts) {
    if (!host.fault.empty()) {
      problems.push_back(host.where + ": " + host.fault);
      // Such a record was not read into fields, so further checks would only add misleading
      // problems such as an empty name.
      continue;
    }
    if (!IsPlainName(host.name)) {
      problems.push_back(Named(host) + "Name leer oder mit Leer- oder Steuerzeichen");
      continue;
    }
    // The first record with a name enters seen; each later one is reported, and its other values
    // are still checked.
    if (!seen.insert(host.name).second) problems.push_back(Named(host) + "Name doppelt");
    // The same test as in PlanHost: both have to agree on what is new, because only new hosts take
    // the defaults and need arch and os.
    const bool is_new = !stored.hosts.contains(host.name) || stored.hosts.at(host.name).id.empty();
    const std::optional<std::string>& arch = host.arch ? host.arch : defaults.arch;
    // A value from the record is checked for every host, the default only where it would be used.
    // A bad default arch is thus no problem while all the hosts are live already.
    if (arch && (host.arch || is_new) && !IsMember(kValidArch, *arch)) {
      problems.push_back(Named(host) + "arch " + Quote(*arch) + " ungueltig (" +
                         Choices(kValidArch) + ")");
    } else if (is_new && !arch) {
      problems.push_back(Named(host) + "keine Architektur (--arch)");
    }
    if (is_new && !host.os && !defaults.os)
      problems.push_back(Named(host) + "kein Betriebssystem (--os)");
    for (const std::string& group : host.gruppen) {
      Status checked = CheckAnsibleGroupName(group);
      if (!checked.ok()) problems.push_back(Named(host) + checked.message());
    }
    for (const auto& [key, value] : host.variablen) {
      Status checked = CheckAnsibleVariableName(key);
      if (!checked.ok()) problems.push_back(Named(host) + checked.message());
    }
    // An address can only add to warnings, not to problems, so it does not stop the import.
    for (const auto& [field, value] :
         {std::pair{"vpn_ip", host.vpn_ip}, {"public_ip", host.public_ip}}) {
      if (!value) continue;
      if (auto warning = AddressWarning(field, *value, host.where + ": host " + Quote(host.name)))
        warnings += *warning;
    }
  }
  for (const FleetGroupVariable& variable : fleet.gruppen_variablen) {
    const std::string where = "gruppe " + Quote(variable.gruppe) + ": ";
    Status group = CheckAnsibleGroupName(variable.gruppe);
    if (!group.ok()) problems.push_back(where + group.message());
    Status key = CheckAnsibleVariableName(variable.schluessel);
    if (!key.ok()) problems.push_back(where + key.message());
  }
}

// What changes for one host or group, as the dry run names it.
struct Plan {
  std::string name;
  bool is_new = false;
  std::string id;  // of a live host
  // PlanHost fills in the column names only; WriteHost adds the values just before the update.
  std::vector<store::ColumnValue> fields;
  std::vector<std::pair<std::string, std::string>> vars;  // to set
  std::vector<std::string> groups;                        // to join
  std::vector<std::string> items;                         // for the dry run
};

// Gives `os "debian" -> "ubuntu"` when a value was stored and `os "ubuntu"` when there was none.
void AppendChange(std::vector<std::string>& items, std::string_view what,
                  const std::optional<std::string>& old, std::string_view now) {
  std::string item(what);
  item += ' ';
  if (old) {
    item += Quote(*old);
    item += " -> ";
  }
  item += Quote(now);
  items.push_back(std::move(item));
}

// Compares one record with the stored state and writes nothing. Both the dry run's lines and the
// later writes come from the plan, so they agree on the changes.
Plan PlanHost(const FleetHost& host, const FleetDefaults& defaults, const Stored& stored) {
  Plan plan;
  plan.name = host.name;
  auto found = stored.hosts.find(host.name);
  const StoredHost* old =
      found != stored.hosts.end() && !found->second.id.empty() ? &found->second : nullptr;
  plan.is_new = old == nullptr;
  if (old) plan.id = old->id;
  Fields fields = FieldsOf(host);
  // Indexes 0 and 1 are arch and os in kFieldNames. A live host keeps its stored values, since the
  // defaults are applied to new ones only.
  if (plan.is_new) {
    if (!fields[0]) fields[0] = defaults.arch;
    if (!fields[1]) fields[1] = defaults.os;
  }
  for (size_t f = 0; f < kFieldCount; ++f) {
    // An absent or empty value means the source says nothing, so an import cannot clear a stored
    // field.
    if (!fields[f] || fields[f]->empty()) continue;
    const std::optional<std::string> before = old ? old->fields[f] : std::nullopt;
    // Compares optionals: a stored NULL differs from any given value and is a change.
    if (before == fields[f]) continue;
    AppendChange(plan.items, kFieldNames[f], before, *fields[f]);
    // fields is local to this function, so a view of its text would dangle once the plan is
    // returned.
    plan.fields.push_back({kFieldNames[f], std::string_view()});  // value bound below
  }
  for (const std::string& group : host.gruppen) {
    if (old && old->groups.contains(group)) continue;
    // A group listed twice in one record is joined and named once.
    if (std::ranges::find(plan.groups, group) != plan.groups.end()) continue;
    plan.groups.push_back(group);
    plan.items.push_back("gruppe +" + group);
  }
  for (const auto& [key, value] : host.variablen) {
    if (value.empty()) continue;
    std::optional<std::string> before;
    if (old) {
      auto var = old->vars.find(key);
      if (var != old->vars.end()) before = var->second;
    }
    // An unset before differs from any value, so a variable the host lacks is set.
    if (before == value) continue;
    AppendChange(plan.items, key, before, value);
    plan.vars.emplace_back(key, value);
  }
  return plan;
}

// Where the rows go: new hosts through one prepared insert, variables and
// memberships through one writer, each made when first needed (so a
// fleet without variables leaves a store without their tables as it is).
class Writers {
 public:
  explicit Writers(store::Db& db) : db_(db) {}
  Result<store::NewHostRows*> Hosts() {
    if (!hosts_) {
      auto prepared = store::NewHostRows::Prepare(db_);
      if (!prepared) return Fail(prepared.error());
      hosts_ = std::move(*prepared);
    }
    // The pointer leads into the optional held by this object: it is valid while the Writers
    // lives, and later calls return the same insert.
    return &*hosts_;
  }
  Result<store::HostVariableWriter*> Variables() {
    if (!variables_) {
      auto opened = store::HostVariableWriter::Open(db_);
      if (!opened) return Fail(opened.error());
      variables_ = std::move(*opened);
    }
    return &*variables_;
  }

 private:
  store::Db& db_;
  std::optional<store::NewHostRows> hosts_;
  std::optional<store::HostVariableWriter> variables_;
};

Status InsertHost(Writers& writers, const FleetHost& host, const FleetDefaults& defaults,
                  const std::string& id) {
  // Returns a view, not a copy. v refers to the string in the record or in defaults, and both
  // outlive the call to Add.
  auto value = [&](const std::optional<std::string>& given,
                   const std::optional<std::string>& fallback) -> std::optional<std::string_view> {
    // An empty text falls back like a missing one, so rolle and the others without a fallback are
    // stored as absent rather than as "".
    const std::optional<std::string>& v = given && !given->empty() ? given : fallback;
    if (!v) return std::nullopt;
    return std::string_view(*v);
  };
  auto hosts = writers.Hosts();
  if (!hosts) return hosts.error();
  // Checked: a new host has both.
  return (*hosts)->Add({.id = id,
                        .name = host.name,
                        .arch = *value(host.arch, defaults.arch),
                        .os = *value(host.os, defaults.os),
                        .rolle = value(host.rolle, std::nullopt),
                        .vpn_ip = value(host.vpn_ip, std::nullopt),
                        .public_ip = value(host.public_ip, std::nullopt),
                        .kommentar = value(host.kommentar, std::nullopt)});
}

Status WriteHost(store::Db& db, Writers& writers, const FleetHost& host,
                 const FleetDefaults& defaults, Plan& plan) {
  if (plan.is_new) {
    // The id is set in the plan because the memberships and variables below refer to the host by
    // it, for new and live hosts alike.
    plan.id = store::NewId();
    Status st = InsertHost(writers, host, defaults, plan.id);
    if (!st.ok()) return st;
  } else if (!plan.fields.empty()) {
    // Declared outside the loop so that the strings are still alive when ChangeLiveRows reads the
    // values.
    const Fields fields = FieldsOf(host);
    for (store::ColumnValue& change : plan.fields) {
      // Finds the index from the column name, "rolle" giving 2. The name came from kFieldNames, so
      // it is found, and a live host's plan lists only fields the record gave, so fields[f] is
      // set.
      const size_t f = static_cast<size_t>(std::ranges::find(kFieldNames, change.column) -
                                           std::begin(kFieldNames));
      change.value = *fields[f];
    }
    auto changed = store::ChangeLiveRows(db, "host", "id", plan.id, plan.fields);
    if (!changed) return changed.error();
  }
  // Leaves before Variables() is called, so a host with field changes alone does not open that
  // writer.
  if (plan.groups.empty() && plan.vars.empty()) return Status();
  auto writer = writers.Variables();
  if (!writer) return writer.error();
  for (const std::string& group : plan.groups) {
    auto set = (*writer)->SetHostGroup(plan.id, group, true);
    if (!set) return set.error();
  }
  for (const auto& [key, value] : plan.vars) {
    auto set = (*writer)->SetHostVariable(plan.id, key, value);
    if (!set) return set.error();
  }
  return Status();
}

// "<first> <name>: <item>, <item>\n".
void AppendLine(std::string& lines, std::string_view first, std::string_view name,
                const std::vector<std::string>& items) {
  lines += first;
  lines += name;
  lines += ": ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) lines += ", ";
    lines += items[i];
  }
  lines += '\n';
}

// The role of a host whose source gives none: the first of defaults'
// groups it is in.
void TakeRoles(Fleet& fleet, const FleetDefaults& defaults) {
  for (FleetHost& host : fleet.hosts) {
    if (host.rolle) continue;
    // The order of rolle_aus decides, not that of the host's groups: with rolle_aus db, web and a
    // host in web, db the role is db.
    for (const std::string& group : defaults.rolle_aus) {
      if (std::ranges::find(host.gruppen, group) != host.gruppen.end()) {
        host.rolle = group;
        break;
      }
    }
  }
}

// sets points into the fleet's gruppen_variablen, so that vector must stay unchanged until Write
// is done.
struct GroupPlan {
  std::vector<const FleetGroupVariable*> sets;
  std::string lines;  // of the dry run, by group
};

GroupPlan PlanGroups(const Fleet& fleet, const Stored& stored) {
  // Gathers by group name, so a group whose variables are scattered over the source still gets one
  // line, and the lines come out sorted by name.
  std::map<std::string, std::vector<std::string>> items;
  GroupPlan plan;
  for (const FleetGroupVariable& variable : fleet.gruppen_variablen) {
    if (variable.wert.empty()) continue;
    std::optional<std::string> before;
    if (auto group = stored.group_vars.find(variable.gruppe); group != stored.group_vars.end()) {
      if (auto var = group->second.find(variable.schluessel); var != group->second.end())
        before = var->second;
    }
    // Variables that already have the value enter neither the lines nor sets.
    if (before == variable.wert) continue;
    AppendChange(items[variable.gruppe], variable.schluessel, before, variable.wert);
    plan.sets.push_back(&variable);
  }
  for (const auto& [group, changes] : items) AppendLine(plan.lines, "~ gruppe ", group, changes);
  return plan;
}

// Runs inside the caller's transaction and does not commit. The first failure ends it, leaving the
// caller to skip the commit.
Status Write(store::Db& db, const Fleet& fleet, const FleetDefaults& defaults,
             std::vector<Plan>& plans, const GroupPlan& groups) {
  Writers writers(db);
  // plans[i] belongs to fleet.hosts[i], which holds because ImportFleet adds one plan per host in
  // the same order.
  for (size_t i = 0; i < plans.size(); ++i) {
    Status st = WriteHost(db, writers, fleet.hosts[i], defaults, plans[i]);
    if (!st.ok()) return Status::Error(Named(fleet.hosts[i]) + st.message());
  }
  for (const FleetGroupVariable* variable : groups.sets) {
    auto writer = writers.Variables();
    if (!writer) return writer.error();
    auto set = (*writer)->SetGroupVariable(variable->gruppe, variable->schluessel, variable->wert);
    if (!set) return set.error();
  }
  return Status();
}

}  // namespace

Status ImportFleet(store::Db& db, Fleet fleet, const FleetDefaults& defaults, OutStream& out,
                   OutStream& err) {
  // Immediate takes SQLite's write lock before the store is read, so no other connection can
  // change it between the comparison and the write.
  auto tx = store::Transaction::BeginImmediate(db);
  if (!tx) return tx.error();
  auto stored = ReadStored(db);
  if (!stored) return stored.error();

  // Has to come before Check and PlanHost, so that a role taken from a group is compared and
  // written like a given one. It applies to live hosts too.
  TakeRoles(fleet, defaults);
  // The source's own problems come first in the report, and Check appends to them.
  std::vector<std::string> problems = std::move(fleet.problems);
  std::string warnings;
  Check(fleet, defaults, *stored, problems, warnings);
  if (!problems.empty()) {
    std::string lines;
    for (const std::string& problem : problems) lines += problem + "\n";
    (void)err.Write(lines);
    return Status::Error("einlesen: " + std::to_string(problems.size()) +
                         " Eintraege abgelehnt, nichts uebernommen");
  }

  std::vector<Plan> plans;
  size_t added = 0, changed = 0, unchanged = 0;
  std::string lines;
  for (const FleetHost& host : fleet.hosts) {
    Plan plan = PlanHost(host, defaults, *stored);
    // The conditional picks the counter to raise. A new host counts as added whatever its items; a
    // live one is unchanged if it has none.
    ++(plan.is_new ? added : plan.items.empty() ? unchanged : changed);
    if (!plan.items.empty()) AppendLine(lines, plan.is_new ? "+ " : "~ ", host.name, plan.items);
    // Unchanged hosts are kept as well, since Write pairs plans and hosts by index.
    plans.push_back(std::move(plan));
  }
  // Group lines follow the host lines. They have no share in the summary's counts, which are of
  // hosts.
  const GroupPlan groups = PlanGroups(fleet, *stored);
  lines += groups.lines;

  // A dry run differs from here on only: reading, checks and planning were the same, and Commit is
  // not reached.
  if (!defaults.probelauf) {
    Status st = Write(db, fleet, defaults, plans, groups);
    if (st.ok()) st = tx->Commit();
    if (!st.ok()) return st;
  }
  // Warnings wait until the commit has succeeded, and a failure to print them does not fail the
  // import.
  if (!warnings.empty()) (void)err.Write(warnings);
  // The lines per host and group are shown in the dry run only; a real run prints just the
  // summary.
  std::string summary = defaults.probelauf ? lines : std::string();
  summary += "einlesen: +" + std::to_string(added) + " neu, ~" + std::to_string(changed) +
             " geaendert, =" + std::to_string(unchanged) + " unveraendert\n";
  // In a real run the commit is already done here, so an error from this write does not mean that
  // the store is unchanged.
  return out.Write(summary);
}

}  // namespace korvane::inventory
