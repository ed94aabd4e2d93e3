// Host lines read by OpenSSH's own rules for them (keyword in any letter
// case, "=" or blanks after it, names separated by blanks, quotes around a
// name); everything else is left to ssh -G.
#include "inventory/fleet_ssh.h"

#include <algorithm>
#include <map>

#include "base/file.h"
#include "base/io.h"
#include "base/key_match.h"
#include "base/run_program.h"
#include "inventory/address_check.h"

namespace korvane::inventory {

namespace {

using Settings = std::multimap<std::string, std::string>;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// The words of a line: blanks between, double quotes around a word with
// blanks; a "#" at the start of a word begins a comment.
std::vector<std::string> LineWords(std::string_view line) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] == '#') break;
    std::string word;
    if (line[pos] == '"') {
      const size_t end = line.find('"', pos + 1);
      word = line.substr(pos + 1, (end == std::string_view::npos ? line.size() : end) - pos - 1);
      pos = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      const size_t start = pos;
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
      word = line.substr(start, pos - start);
    }
    words.push_back(std::move(word));
  }
  return words;
}

// What ssh -G printed: lower-case keyword, value.
Settings ReadSettings(std::string_view text) {
  Settings settings;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    const size_t blank = line.find(' ');
    if (blank != std::string_view::npos)
      settings.emplace(line.substr(0, blank), line.substr(blank + 1));  // keywords in lower case
    pos = end + 1;
  }
  return settings;
}

std::optional<std::string> First(const Settings& settings, const std::string& key) {
  auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

// The value of key unless it is the default's.
std::optional<std::string> Configured(const Settings& resolved, const Settings& defaults,
                                      const std::string& key) {
  auto value = First(resolved, key);
  if (!value || value == First(defaults, key)) return std::nullopt;
  return value;
}

Result<std::string> SshG(const std::string& config, const std::string& name) {
  return RunProgram({"ssh", "-G", "-T", "-F", config, name});
}

}  // namespace

std::vector<std::string> SshHostNames(std::string_view config) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < config.size()) {
    size_t end = config.find('\n', pos);
    if (end == std::string_view::npos) end = config.size();
    std::string line(config.substr(pos, end - pos));
    pos = end + 1;
    // "Host=a b" is "Host a b".
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      const std::vector<std::string> before = LineWords(line.substr(0, equals));
      if (before.size() == 1 && EqualFoldKey(before[0], "host")) line[equals] = ' ';
    }
    std::vector<std::string> words = LineWords(line);
    if (words.empty() || !EqualFoldKey(words[0], "host")) continue;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& name = words[i];
      if (name.empty() || name.front() == '-' || name.find_first_of("*?!") != std::string::npos)
        continue;
      if (std::ranges::find(names, name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

FleetHost FleetHostFromSsh(const std::string& name, std::string_view resolved_text,
                           std::string_view defaults_text) {
  const Settings resolved = ReadSettings(resolved_text);
  const Settings defaults = ReadSettings(defaults_text);
  FleetHost host;
  host.name = name;
  if (auto address = Configured(resolved, defaults, "hostname")) {
    (IsPrivateAddress(*address) ? host.vpn_ip : host.public_ip) = *address;
    host.variablen.emplace_back("ansible_host", *address);
  }
  const std::pair<const char*, const char*> variables[] = {
      {"user", "ansible_user"}, {"port", "ansible_port"}, {"proxyjump", "ssh_proxyjump"}};
  for (const auto& [keyword, variable] : variables) {
    if (auto value = Configured(resolved, defaults, keyword))
      host.variablen.emplace_back(variable, *value);
  }
  // ssh lists every identity it would try; the first that is not one of
  // its defaults is the configured one.
  auto [first, last] = resolved.equal_range("identityfile");
  for (auto it = first; it != last; ++it) {
    auto [d_first, d_last] = defaults.equal_range("identityfile");
    const bool is_default =
        std::any_of(d_first, d_last, [&](const auto& d) { return d.second == it->second; });
    if (!is_default) {
      host.variablen.emplace_back("ansible_ssh_private_key_file", it->second);
      break;
    }
  }
  std::ranges::sort(host.variablen);
  return host;
}

Result<Fleet> FleetFromSshConfig(const std::string& path) {
  auto file = InputFile::Open(path);
  if (!file) return Fail(path + ": " + file.error().message());
  auto text = ReadAll(*file);
  if (!text) return Fail(path + ": " + text.error().message());
  Fleet fleet;
  for (const std::string& name : SshHostNames(*text)) {
    auto resolved = SshG(path, name);
    if (!resolved) return Fail(path + ": Host " + name + ": " + resolved.error().message());
    auto defaults = SshG("/dev/null", name);
    if (!defaults) return Fail(path + ": Host " + name + ": " + defaults.error().message());
    FleetHost host = FleetHostFromSsh(name, *resolved, *defaults);
    host.where = path;
    fleet.hosts.push_back(std::move(host));
  }
  return fleet;
}

}  // namespace korvane::inventory
