// The inventory document: hosts read once in name order with their own
// variables and groups, the groups gathered in a sorted map, so that every
// object's members come in byte order as the writer needs them.
#include "inventory/ansible.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/json_out.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "inventory/host_extras.h"
#include "store/host_queries.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"

namespace korvane::inventory {

namespace {

constexpr size_t kPiece = size_t{1} << 20;

// The columns of store::kHostReach.
enum Column { kName, kId, kArch, kOs, kRolle, kVpnIp, kPublicIp, kKommentar, kColumns };

// One live host as the inventory shows it.
struct InventoryHost {
  std::string name;
  // The variables derived from its columns, by key, and its own ones,
  // which win over a derived one of the same key.
  std::vector<std::pair<std::string_view, std::string>> derived;
  const HostExtra* own = nullptr;
  bool left_out = false;
};

// Every group's members (places in the host list) and variables.
struct InventoryGroup {
  std::vector<size_t> members;
  std::map<std::string, std::string> vars;
};

struct Inventory {
  HostExtras extras;
  std::vector<InventoryHost> hosts;  // by name
  std::map<std::string, InventoryGroup> groups;
  std::vector<std::string> notes;  // hosts left out, for standard error
};

// The variables korvane derives from a host's columns, each only with a
// value, in byte order: ansible_host (the VPN address, else the public one)
// and korvane_*.
std::vector<std::pair<std::string_view, std::string>> DerivedVars(const store::Stmt& host) {
  std::vector<std::pair<std::string_view, std::string>> vars;
  const auto member = [&](std::string_view key, int column) {
    if (!host.ColumnIsNull(column)) vars.emplace_back(key, host.ColumnText(column));
  };
  member("ansible_host", host.ColumnIsNull(kVpnIp) ? kPublicIp : kVpnIp);
  member("korvane_arch", kArch);
  member("korvane_id", kId);
  member("korvane_kommentar", kKommentar);
  member("korvane_os", kOs);
  member("korvane_public_ip", kPublicIp);
  member("korvane_rolle", kRolle);
  member("korvane_vpn_ip", kVpnIp);
  return vars;
}

Status ReadGroupVars(store::Db& db, Inventory& inventory) {
  auto held = store::HostVariableTablesExist(db);
  if (!held) return held.error();
  if (!*held) return Status();
  auto rows = db.Prepare(store::kLiveGroupVariables);
  if (!rows) return rows.error();
  for (;;) {
    auto row = rows->Step();
    if (!row) return row.error();
    if (!*row) return Status();
    inventory.groups[std::string(rows->ColumnText(0))].vars.emplace(rows->ColumnText(1),
                                                                    rows->ColumnText(2));
  }
}

// A host named as Ansible's own groups or as one of the inventory's would
// stand for that group in a playbook's "hosts:", and in the document its
// name would be taken as the group's: it is left out, with a note.
void LeaveOutGroupNames(Inventory& inventory) {
  for (size_t place = 0; place < inventory.hosts.size(); ++place) {
    InventoryHost& host = inventory.hosts[place];
    std::string_view why;
    if (host.name == "all" || host.name == "ungrouped") {
      why = "heisst wie eine Gruppe, die Ansible selbst bildet";
    } else if (host.name == "_meta") {
      why = "heisst wie der Teil des Inventars mit den Host-Variablen";
    } else if (inventory.groups.contains(host.name)) {
      why = "heisst wie eine Gruppe";
    } else {
      continue;
    }
    host.left_out = true;
    inventory.notes.push_back("ansible: host " + Quote(host.name) +
                              " ausgelassen: " + std::string(why));
  }
  for (auto& [name, group] : inventory.groups) {
    std::erase_if(group.members, [&](size_t place) { return inventory.hosts[place].left_out; });
  }
}

// The live hosts (or the one named, when name is given) with their groups.
Result<Inventory> ReadInventory(store::Db& db) {
  auto extras = ReadHostExtras(db);
  if (!extras) return Fail(extras.error());
  Inventory inventory;
  inventory.extras = std::move(*extras);
  Status st = ReadGroupVars(db, inventory);
  if (!st.ok()) return Fail(st);
  auto hosts = db.Prepare(store::kHostReach, {std::nullopt});
  if (!hosts) return Fail(hosts.error());
  for (;;) {
    auto row = hosts->Step();
    if (!row) return Fail(row.error());
    if (!*row) break;
    const size_t place = inventory.hosts.size();
    InventoryHost& host = inventory.hosts.emplace_back();
    host.name = hosts->ColumnText(kName);
    host.derived = DerivedVars(*hosts);
    const HostExtra& extra = inventory.extras.Of(hosts->ColumnText(kId));
    host.own = &extra;
    for (auto [prefix, column] :
         {std::pair<std::string_view, int>{"rolle_", kRolle}, {"arch_", kArch}, {"os_", kOs}}) {
      if (!hosts->ColumnIsNull(column)) {
        inventory.groups[AnsibleGroupName(prefix, hosts->ColumnText(column))].members.push_back(
            place);
      }
    }
    for (const std::string& group : extra.groups) inventory.groups[group].members.push_back(place);
  }
  // A derived group and one of the same name given by hand are one group.
  for (auto& [name, group] : inventory.groups) {
    std::ranges::sort(group.members);
    group.members.erase(std::unique(group.members.begin(), group.members.end()),
                        group.members.end());
  }
  LeaveOutGroupNames(inventory);
  return inventory;
}

void WriteVars(JsonOut& json, const std::map<std::string, std::string>& vars) {
  json.BeginObject();
  for (const auto& [key, value] : vars) {
    json.Key(key);
    json.Text(value);
  }
  json.EndObject();
}

// The host's derived and own variables merged in byte order of their keys.
void WriteHostVars(JsonOut& json, const InventoryHost& host) {
  json.BeginObject();
  auto derived = host.derived.begin();
  auto own = host.own->variables.begin();
  const auto own_end = host.own->variables.end();
  while (derived != host.derived.end() || own != own_end) {
    const bool take_own =
        derived == host.derived.end() || (own != own_end && own->first <= derived->first);
    if (take_own) {
      if (derived != host.derived.end() && own->first == derived->first) ++derived;
      json.Key(own->first);
      json.Text(own->second);
      ++own;
    } else {
      json.Key(derived->first);
      json.Text(derived->second);
      ++derived;
    }
  }
  json.EndObject();
}

// {"hosts": [...], "vars": {...}} of the hosts at the given places; "vars"
// only for a group that has variables.
void WriteGroup(JsonOut& json, const Inventory& inventory, const std::vector<size_t>& places,
                const std::map<std::string, std::string>& vars) {
  json.BeginObject();
  json.Key("hosts");
  json.BeginArray();
  for (size_t place : places) json.Text(inventory.hosts[place].name);
  json.EndArray();
  if (!vars.empty()) {
    json.Key("vars");
    WriteVars(json, vars);
  }
  json.EndObject();
}

Status Flush(std::string& text, OutStream& out) {
  if (text.size() < kPiece) return Status();
  Status st = out.WriteUnmasked(text);
  text.clear();
  return st;
}

// The whole inventory, going out in pieces of 1 MiB as the JSON listings
// do. The top-level members are "_meta", "all" and the groups, in byte
// order.
Status WriteList(JsonOut& json, std::string& text, const Inventory& inventory, OutStream& out) {
  std::vector<std::string_view> members = {"_meta", "all"};
  for (const auto& [name, group] : inventory.groups) {
    if (!group.members.empty() || !group.vars.empty()) members.push_back(name);
  }
  std::ranges::sort(members);
  json.BeginObject();
  for (std::string_view member : members) {
    json.Key(member);
    if (member == "_meta") {
      json.BeginObject();
      json.Key("hostvars");
      json.BeginObject();
      for (const InventoryHost& host : inventory.hosts) {
        if (host.left_out) continue;
        json.Key(host.name);
        WriteHostVars(json, host);
        Status st = Flush(text, out);
        if (!st.ok()) return st;
      }
      json.EndObject();
      json.EndObject();
    } else if (member == "all") {
      std::vector<size_t> all;
      for (size_t place = 0; place < inventory.hosts.size(); ++place) {
        if (!inventory.hosts[place].left_out) all.push_back(place);
      }
      WriteGroup(json, inventory, all, {});
    } else {
      const InventoryGroup& group = inventory.groups.at(std::string(member));
      WriteGroup(json, inventory, group.members, group.vars);
    }
    Status st = Flush(text, out);
    if (!st.ok()) return st;
  }
  json.EndObject();
  return Status();
}

}  // namespace

std::string AnsibleGroupName(std::string_view prefix, std::string_view value) {
  std::string name(prefix);
  for (size_t pos = 0; pos < value.size();) {
    const DecodedRune r = DecodeRune(value, pos);
    const char32_t c = r.rune;
    const bool keep = r.valid && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_');
    name += keep ? static_cast<char>(c) : '_';
    pos += r.size;
  }
  return name;
}

Status AnsibleInventory(cli::Context& c) {
  const cli::Words words = c.args;
  OutStream& out = c.out;
  const std::string_view mode = cli::WordAt(words, 0);
  const bool list = mode == "--list";
  if (!list && !(mode == "--host" && words.size() >= 2)) return c.Usage();
  // One read transaction: hosts, variables and groups of one state.
  auto tx = store::Transaction::Begin(c.store());
  if (!tx) return tx.error();
  auto inventory = ReadInventory(c.store());
  if (!inventory) return inventory.error();
  std::string notes;
  for (const std::string& note : inventory->notes) notes += note + "\n";
  if (!notes.empty()) (void)c.err.Write(notes);
  std::string text;
  JsonOut json(text);
  if (list) {
    Status st = WriteList(json, text, *inventory, out);
    if (!st.ok()) return st;
  } else {
    auto host = std::ranges::find_if(inventory->hosts, [&](const InventoryHost& h) {
      return h.name == words[1] && !h.left_out;
    });
    if (host == inventory->hosts.end()) {
      json.BeginObject();
      json.EndObject();
    } else {
      WriteHostVars(json, *host);
    }
  }
  text += '\n';
  return out.WriteUnmasked(text);
}

}  // namespace korvane::inventory
