// The inventory document: hosts read once in name order, the groups
// gathered in a sorted map, so that every object's members come in byte
// order as the writer needs them.
#include "inventory/ansible.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/json_out.h"
#include "base/utf8.h"
#include "store/host_queries.h"

namespace korvane::inventory {

namespace {

constexpr size_t kPiece = size_t{1} << 20;

// The columns of store::kHostReach.
enum Column { kName, kId, kArch, kOs, kRolle, kVpnIp, kPublicIp, kKommentar };

// Writes the variables of the current row of host.
void WriteVars(JsonOut& json, const store::Stmt& host) {
  json.BeginObject();
  const auto member = [&](std::string_view key, int column) {
    if (host.ColumnIsNull(column)) return;
    json.Key(key);
    json.Text(host.ColumnText(column));
  };
  member("ansible_host", host.ColumnIsNull(kVpnIp) ? kPublicIp : kVpnIp);
  member("korvane_arch", kArch);
  member("korvane_id", kId);
  member("korvane_kommentar", kKommentar);
  member("korvane_os", kOs);
  member("korvane_public_ip", kPublicIp);
  member("korvane_rolle", kRolle);
  member("korvane_vpn_ip", kVpnIp);
  json.EndObject();
}

// {"hosts": [...]} of the hosts at the given places of names.
void WriteHostList(JsonOut& json, const std::vector<std::string>& names,
                   const std::vector<size_t>& places) {
  json.BeginObject();
  json.Key("hosts");
  json.BeginArray();
  for (size_t place : places) json.Text(names[place]);
  json.EndArray();
  json.EndObject();
}

// The whole inventory: the variables are written as the hosts are read,
// and go out in pieces of 1 MiB, as the JSON listings do; the groups are
// gathered by the hosts' places and written after them.
Status WriteList(JsonOut& json, std::string& text, store::Stmt& hosts, OutStream& out) {
  std::vector<std::string> names;
  std::map<std::string, std::vector<size_t>> groups;
  // "_meta" and "all" sort before every group, whose names begin with a
  // lower-case prefix after "all".
  json.BeginObject();
  json.Key("_meta");
  json.BeginObject();
  json.Key("hostvars");
  json.BeginObject();
  for (;;) {
    auto row = hosts.Step();
    if (!row) return row.error();
    if (!*row) break;
    const size_t place = names.size();
    names.emplace_back(hosts.ColumnText(kName));
    json.Key(names.back());
    WriteVars(json, hosts);
    for (auto [prefix, column] :
         {std::pair<std::string_view, int>{"rolle_", kRolle}, {"arch_", kArch}, {"os_", kOs}}) {
      if (!hosts.ColumnIsNull(column))
        groups[AnsibleGroupName(prefix, hosts.ColumnText(column))].push_back(place);
    }
    if (text.size() >= kPiece) {
      Status st = out.WriteUnmasked(text);
      if (!st.ok()) return st;
      text.clear();
    }
  }
  json.EndObject();
  json.EndObject();
  std::vector<size_t> all(names.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  json.Key("all");
  WriteHostList(json, names, all);
  for (const auto& [group, places] : groups) {
    json.Key(group);
    WriteHostList(json, names, places);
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
  std::optional<std::string_view> name;
  if (!list) name = words[1];
  auto hosts = c.store().Prepare(store::kHostReach, {store::Param(name)});
  if (!hosts) return hosts.error();
  std::string text;
  JsonOut json(text);
  if (list) {
    Status st = WriteList(json, text, *hosts, out);
    if (!st.ok()) return st;
  } else {
    auto row = hosts->Step();
    if (!row) return row.error();
    if (*row) {
      WriteVars(json, *hosts);
    } else {
      json.BeginObject();
      json.EndObject();
    }
  }
  text += '\n';
  return out.WriteUnmasked(text);
}

}  // namespace korvane::inventory
