// The inventory document: hosts read once in name order, the groups
// gathered in a sorted map, so that every object's members come in byte
// order as the writer needs them.
#include "inventory/ansible.h"

#include <map>
#include <optional>
#include <vector>

#include "base/json_out.h"
#include "base/utf8.h"
#include "store/host_queries.h"

namespace korvane::inventory {

namespace {

constexpr std::string_view kUsage = "usage: ansible --list | --host <name>";

struct Reach {
  std::string name, id;
  std::optional<std::string> arch, os, rolle, vpn_ip, public_ip, kommentar;
};

std::optional<std::string> Optional(const store::Stmt& row, int column) {
  if (row.ColumnIsNull(column)) return std::nullopt;
  return std::string(row.ColumnText(column));
}

// The live hosts (only the one named, when name is given), by name.
Result<std::vector<Reach>> ReadHosts(store::Db& db, std::optional<std::string_view> name) {
  auto stmt = db.Prepare(store::kHostReach, {store::Param(name)});
  if (!stmt) return Fail(stmt.error());
  std::vector<Reach> hosts;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return hosts;
    const store::Stmt& r = *stmt;
    hosts.push_back({std::string(r.ColumnText(0)), std::string(r.ColumnText(1)), Optional(r, 2),
                     Optional(r, 3), Optional(r, 4), Optional(r, 5), Optional(r, 6),
                     Optional(r, 7)});
  }
}

void WriteVars(JsonOut& json, const Reach& host) {
  json.BeginObject();
  const auto member = [&](std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    json.Key(key);
    json.Text(*value);
  };
  member("ansible_host", host.vpn_ip ? host.vpn_ip : host.public_ip);
  member("korvane_arch", host.arch);
  member("korvane_id", host.id);
  member("korvane_kommentar", host.kommentar);
  member("korvane_os", host.os);
  member("korvane_public_ip", host.public_ip);
  member("korvane_rolle", host.rolle);
  member("korvane_vpn_ip", host.vpn_ip);
  json.EndObject();
}

void WriteHostList(JsonOut& json, const std::vector<const Reach*>& hosts) {
  json.BeginObject();
  json.Key("hosts");
  json.BeginArray();
  for (const Reach* host : hosts) json.Text(host->name);
  json.EndArray();
  json.EndObject();
}

void WriteList(JsonOut& json, const std::vector<Reach>& hosts) {
  std::map<std::string, std::vector<const Reach*>> groups;
  std::vector<const Reach*> all;
  for (const Reach& host : hosts) {
    all.push_back(&host);
    if (host.rolle) groups[AnsibleGroupName("rolle_", *host.rolle)].push_back(&host);
    if (host.arch) groups[AnsibleGroupName("arch_", *host.arch)].push_back(&host);
    if (host.os) groups[AnsibleGroupName("os_", *host.os)].push_back(&host);
  }
  // "_meta" and "all" sort before every group, whose names begin with a
  // lower-case prefix after "all".
  json.BeginObject();
  json.Key("_meta");
  json.BeginObject();
  json.Key("hostvars");
  json.BeginObject();
  for (const Reach& host : hosts) {
    json.Key(host.name);
    WriteVars(json, host);
  }
  json.EndObject();
  json.EndObject();
  json.Key("all");
  WriteHostList(json, all);
  for (const auto& [group, members] : groups) {
    json.Key(group);
    WriteHostList(json, members);
  }
  json.EndObject();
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

Status AnsibleInventory(store::Db& db, Words words, OutStream& out) {
  const std::string_view mode = WordAt(words, 0);
  const bool list = mode == "--list";
  if (!list && !(mode == "--host" && words.size() >= 2)) return Status::Error(std::string(kUsage));
  std::optional<std::string_view> name;
  if (!list) name = words[1];
  auto hosts = ReadHosts(db, name);
  if (!hosts) return hosts.error();
  std::string text;
  JsonOut json(text);
  if (list) {
    WriteList(json, *hosts);
  } else if (hosts->empty()) {
    json.BeginObject();
    json.EndObject();
  } else {
    WriteVars(json, hosts->front());
  }
  text += '\n';
  return out.WriteUnmasked(text);
}

}  // namespace korvane::inventory
