// Host lines read by OpenSSH's own rules for them (keyword in any letter
// case, "=" or blanks after it, names separated by blanks, quotes around a
// name); everything else is left to ssh -G.
#include "inventory/fleet_ssh.h"

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "base/file.h"
#include "base/io.h"
#include "base/key_match.h"
#include "base/program.h"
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
  const std::string args[] = {"ssh", "-G", "-T", "-F", config, name};
  return ProgramOutput(args);
}

}  // namespace

namespace {

// Calls each(keyword words) for every line with a keyword: "Keyword=a b"
// is "Keyword a b".
template <class Each>
void ForEachDirective(std::string_view config, Each&& each) {
  size_t pos = 0;
  while (pos < config.size()) {
    size_t end = config.find('\n', pos);
    if (end == std::string_view::npos) end = config.size();
    std::string line(config.substr(pos, end - pos));
    pos = end + 1;
    const size_t equals = line.find('=');
    if (equals != std::string::npos && LineWords(line.substr(0, equals)).size() == 1)
      line[equals] = ' ';
    std::vector<std::string> words = LineWords(line);
    if (!words.empty()) each(words);
  }
}

}  // namespace

std::vector<std::string> SshHostNames(std::string_view config) {
  std::vector<std::string> names;
  ForEachDirective(config, [&](const std::vector<std::string>& words) {
    if (!EqualFoldKey(words[0], "host")) return;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& name = words[i];
      if (name.empty() || name.front() == '-' || name.find_first_of("*?!") != std::string::npos)
        continue;
      if (std::ranges::find(names, name) == names.end()) names.push_back(name);
    }
  });
  return names;
}

std::vector<std::string> SshIncludes(std::string_view config) {
  std::vector<std::string> paths;
  ForEachDirective(config, [&](const std::vector<std::string>& words) {
    if (EqualFoldKey(words[0], "include"))
      paths.insert(paths.end(), words.begin() + 1, words.end());
  });
  return paths;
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

namespace {

// OpenSSH's own bound on nested Include lines.
constexpr int kMaxIncludeDepth = 16;

// The user's home folder as ssh finds it: from the password database.
std::string HomeFolder() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

// The files an Include pattern names, in lexical order: relative to ~/.ssh
// unless absolute, "~/" as the home folder, wildcards expanded.
std::vector<std::string> IncludedFiles(const std::string& pattern) {
  std::string full = pattern;
  if (full.starts_with("~/")) {
    full = HomeFolder() + full.substr(1);
  } else if (!full.starts_with('/') && !full.starts_with('~')) {
    full = HomeFolder() + "/.ssh/" + full;
  }
  glob_t found{};
  std::vector<std::string> files;
  if (::glob(full.c_str(), GLOB_TILDE, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) files.emplace_back(found.gl_pathv[i]);
  }
  ::globfree(&found);
  return files;
}

// The Host names of path and of the files it includes, each once.
Status CollectNames(const std::string& path, int depth, std::vector<std::string>& names) {
  auto file = InputFile::Open(path);
  if (!file) return Status::Error(path + ": " + file.error().message());
  auto text = ReadAll(*file);
  if (!text) return Status::Error(path + ": " + text.error().message());
  for (std::string& name : SshHostNames(*text)) {
    if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
  }
  if (depth >= kMaxIncludeDepth) return Status();
  for (const std::string& pattern : SshIncludes(*text)) {
    for (const std::string& included : IncludedFiles(pattern)) {
      Status st = CollectNames(included, depth + 1, names);
      if (!st.ok()) return st;
    }
  }
  return Status();
}

}  // namespace

Result<Fleet> FleetFromSshConfig(const std::string& path) {
  std::vector<std::string> names;
  Status collected = CollectNames(path, 0, names);
  if (!collected.ok()) return Fail(collected);
  Fleet fleet;
  for (const std::string& name : names) {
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
