// The inventory's JSON read as a whole (it is one document of a size that
// fits), its groups flattened to memberships, then one host record each.
#include "inventory/fleet_ansible.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/program.h"
#include "base/quote.h"
#include "inventory/address_check.h"

namespace korvane::inventory {

namespace {

using Vars = std::map<std::string, std::string>;

// A string is copied without going through the writer, which would put quotes around it and escape
// characters; everything else is written as JSON, so the number 2222 becomes the text 2222. The
// explicit length keeps a zero byte inside the string.
std::string ValueText(const rapidjson::Value& value) {
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Anything but an object gives no variables, and a key that occurs twice keeps its last value.
Vars ReadVars(const rapidjson::Value& object) {
  Vars vars;
  if (!object.IsObject()) return vars;
  for (const auto& member : object.GetObject()) {
    if (member.value.IsNull()) continue;  // YAML's "~": no value
    vars[std::string(member.name.GetString(), member.name.GetStringLength())] =
        ValueText(member.value);
  }
  return vars;
}

// The group must be a JSON object, which the caller checks first. A missing key or a value that is
// no array gives an empty list, and entries that are not strings are passed over.
std::vector<std::string> ReadNames(const rapidjson::Value& group, const char* key) {
  std::vector<std::string> names;
  auto found = group.FindMember(key);
  if (found == group.MemberEnd() || !found->value.IsArray()) return names;
  for (const auto& name : found->value.GetArray()) {
    if (name.IsString()) names.emplace_back(name.GetString(), name.GetStringLength());
  }
  return names;
}

// One group as the JSON gives it: hosts holds its direct members only, and children names groups
// that may have no entry of their own.
struct Group {
  std::vector<std::string> hosts;
  std::vector<std::string> children;
  Vars vars;
};

// The groups each host is a member of, directly or through a child group.
std::map<std::string, std::set<std::string>> Memberships(
    const std::map<std::string, Group>& groups) {
  // Each group is walked down through its children, and every host met on the way is booked under
  // the group the walk began with. If prod has the child web and web has the host h1, the walk
  // from prod gives h1 prod and the walk from web gives it web.
  std::map<std::string, std::set<std::string>> of_host;
  for (const auto& [name, group] : groups) {
    // Leaving out all here keeps it out of every member_of set, so its variables can rank last in
    // Lookup.
    if (name == "all" || name == "ungrouped") continue;
    std::vector<std::string> pending = {name};
    std::set<std::string> seen;
    while (!pending.empty()) {
      const std::string current = pending.back();
      pending.pop_back();
      // A group reached by two paths is walked once, and groups that contain each other cannot
      // keep the loop running.
      if (!seen.insert(current).second) continue;
      auto found = groups.find(current);
      if (found == groups.end()) continue;
      for (const std::string& host : found->second.hosts) of_host[host].insert(name);
      for (const std::string& child : found->second.children) pending.push_back(child);
    }
  }
  return of_host;
}

// The value of key as the host would see it: its own variable first, then one of its groups', and
// all's only when none of these has the key. The at() calls rely on member_of holding only names
// that are keys of groups, as Memberships ensures.
std::optional<std::string> Lookup(const std::string& key, const Vars& own,
                                  const std::set<std::string>& member_of,
                                  const std::map<std::string, Group>& groups, const Vars& all) {
  if (auto found = own.find(key); found != own.end()) return found->second;
  for (const std::string& group : member_of) {
    const Vars& vars = groups.at(group).vars;
    if (auto found = vars.find(key); found != vars.end()) return found->second;
  }
  if (auto found = all.find(key); found != all.end()) return found->second;
  return std::nullopt;
}

bool SetByGroup(const std::string& key, const std::set<std::string>& member_of,
                const std::map<std::string, Group>& groups) {
  return std::ranges::any_of(member_of,
                             [&](const std::string& g) { return groups.at(g).vars.contains(key); });
}

}  // namespace

// Works in two passes: the first collects groups, host variables and host names from the whole
// document, the second builds the records. They cannot be merged, since a host's memberships are
// known only when every group has been read.
Result<Fleet> FleetFromAnsibleJson(std::string_view json, std::string_view source) {
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError()) {
    return Fail(std::string(source) +
                ": JSON ungueltig: " + rapidjson::GetParseError_En(doc.GetParseError()) +
                " (Byte " + std::to_string(doc.GetErrorOffset()) + ")");
  }
  // Text such as [] is valid JSON but has no members to go through, so it is refused before
  // GetObject.
  if (!doc.IsObject()) return Fail(std::string(source) + ": kein Inventar (kein JSON-Objekt)");

  std::map<std::string, Group> groups;
  std::map<std::string, Vars> hostvars;
  // Names come from both hostvars and the groups' host lists. The set gives one record for each
  // host, in name order, even if several groups list it or only hostvars knows it.
  std::set<std::string> names;
  // Read through a const view: clang takes the mutable iterators' != as
  // ambiguous under C++20's reversed operators.
  for (const auto& member : std::as_const(doc).GetObject()) {
    const std::string name(member.name.GetString(), member.name.GetStringLength());
    // This member holds the host variables and is no group, so it must not reach the groups map.
    if (name == "_meta") {
      auto found = member.value.FindMember("hostvars");
      if (found != member.value.MemberEnd() && found->value.IsObject()) {
        for (const auto& host : found->value.GetObject()) {
          const std::string host_name(host.name.GetString(), host.name.GetStringLength());
          hostvars[host_name] = ReadVars(host.value);
          names.insert(host_name);
        }
      }
      continue;
    }
    if (!member.value.IsObject()) continue;
    Group group;
    group.hosts = ReadNames(member.value, "hosts");
    group.children = ReadNames(member.value, "children");
    if (auto vars = member.value.FindMember("vars"); vars != member.value.MemberEnd())
      group.vars = ReadVars(vars->value);
    for (const std::string& host : group.hosts) names.insert(host);
    groups[name] = std::move(group);
  }
  const Vars all = groups.contains("all") ? groups["all"].vars : Vars{};
  const auto memberships = Memberships(groups);

  Fleet fleet;
  for (const auto& [name, group] : groups) {
    // The variables of all are left out here because they are spread over the hosts below.
    if (name == "all" || name == "ungrouped") continue;
    for (const auto& [key, value] : group.vars)
      fleet.gruppen_variablen.push_back({name, key, value});
  }
  static const std::set<std::string> kNoGroups;
  for (const std::string& name : names) {
    // A host without an entry in hostvars gets an empty one here.
    const Vars& own = hostvars[name];
    auto found = memberships.find(name);
    const std::set<std::string>& member_of = found == memberships.end() ? kNoGroups : found->second;
    FleetHost host;
    host.where = std::string(source);
    host.name = name;
    host.gruppen.assign(member_of.begin(), member_of.end());
    Vars vars = own;
    // If all and the group web both set ntp, a host in web gets no ntp of its own from here; a
    // copy of all's value would hide the group's.
    for (const auto& [key, value] : all) {
      if (!vars.contains(key) && !SetByGroup(key, member_of, groups)) vars[key] = value;
    }
    host.variablen.assign(vars.begin(), vars.end());

    // Exactly one of the two address fields is set; without ansible_host both stay empty, and an
    // existing host keeps its addresses.
    if (auto address = Lookup("ansible_host", own, member_of, groups, all)) {
      (IsPrivateAddress(*address) ? host.vpn_ip : host.public_ip) = *address;
    }
    if (auto arch = Lookup("ansible_architecture", own, member_of, groups, all)) {
      host.arch = *arch == "x86_64" ? std::string("amd64") : *arch;
    }
    if (auto distribution = Lookup("ansible_distribution", own, member_of, groups, all)) {
      std::string os = *distribution;
      // The full version is preferred to the major one: "Debian" with "12.5" gives "Debian 12.5",
      // and without either version "Debian" stands alone. A version without a distribution sets no
      // os.
      auto version = Lookup("ansible_distribution_version", own, member_of, groups, all);
      if (!version)
        version = Lookup("ansible_distribution_major_version", own, member_of, groups, all);
      if (version) os += " " + *version;
      host.os = std::move(os);
    }
    fleet.hosts.push_back(std::move(host));
  }
  return fleet;
}

// The --export option keeps group variables with their groups instead of merging them into each
// host, which FleetFromAnsibleJson needs to tell a host's own variables from inherited ones.
Result<std::string> AnsibleInventoryJson(const std::string& inventory) {
  // Without the setting, a source Ansible cannot parse is an empty
  // inventory and a warning, which would bring in no host without an error.
  const std::string args[] = {"ansible-inventory", "-i", inventory, "--list", "--export"};
  constexpr EnvSetting kFailUnparsed[] = {{"ANSIBLE_INVENTORY_UNPARSED_FAILED", "True"}};
  return ProgramOutput(args, kFailUnparsed);
}

}  // namespace korvane::inventory
