// The ssh configuration: the whole text first, then one write; the notes
// about left-out hosts go to err as they are found.
#include "inventory/ssh_config.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/quote.h"
#include "inventory/host_extras.h"
#include "store/host_queries.h"

namespace korvane::inventory {

namespace {

// Bytes that end or split a word of ssh_config, or that ssh acts on within
// one: white space and control characters, quotes and the backslash that
// its word splitting takes, and "#", which may begin a comment.
bool BreaksWord(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '#';
}

bool IsPlainSshWord(std::string_view word, std::string_view also_refused) {
  if (word.empty()) return false;
  for (char c : word) {
    if (BreaksWord(c) || also_refused.find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace

bool IsPlainSshPattern(std::string_view name) { return IsPlainSshWord(name, "*?!,"); }

namespace {

// The first line, which says where the file comes from.
constexpr std::string_view kGeneratedLine =
    "# erzeugt von \"korvane ssh-config\"; Aenderungen hier gehen beim naechsten Mal verloren\n";

// The keywords written from a host's own variables, in block order after
// HostName.
struct FromVariable {
  std::string_view keyword;
  std::string_view variable;
};
constexpr FromVariable kFromVariables[] = {
    {"User", "ansible_user"},
    {"Port", "ansible_port"},
    {"IdentityFile", "ansible_ssh_private_key_file"},
    {"ProxyJump", "ssh_proxyjump"},
};

bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

// The block of one host, or the note on why it is left out; neither for a
// host with nothing to write. "%" would start one of ssh's expansions.
void AddHost(std::string_view name, std::optional<std::string_view> address, const HostExtra& extra,
             std::string& text, std::string& notes) {
  auto own = extra.variables.find("ansible_host");
  if (own != extra.variables.end()) address = own->second;
  const bool anything = address || std::ranges::any_of(kFromVariables, [&](const FromVariable& f) {
                          return extra.variables.contains(std::string(f.variable));
                        });
  if (!anything) return;
  if (!IsPlainSshPattern(name)) {
    notes += "ssh-config: host " + Quote(name) + " ausgelassen: kein einfaches ssh-Muster\n";
    return;
  }
  std::string lines;
  if (address) {
    if (!IsPlainSshWord(*address, "%")) {
      notes += "ssh-config: host " + Quote(name) + " ausgelassen: Adresse " + Quote(*address) +
               " ist kein einfaches ssh-Wort\n";
      return;
    }
    lines += "    HostName " + std::string(*address) + "\n";
  }
  for (const FromVariable& from : kFromVariables) {
    auto found = extra.variables.find(std::string(from.variable));
    if (found == extra.variables.end()) continue;
    const std::string& value = found->second;
    const bool port = from.keyword == "Port";
    if (port ? !IsPort(value) : !IsPlainSshWord(value, "%")) {
      notes += "ssh-config: host " + Quote(name) + " ausgelassen: " + std::string(from.variable) +
               " " + Quote(value) +
               (port ? " ist keine Portnummer\n" : " ist kein einfaches ssh-Wort\n");
      return;
    }
    lines += "    " + std::string(from.keyword) + " " + value + "\n";
  }
  if (text.size() > kGeneratedLine.size()) text += '\n';
  text += "Host ";
  text += name;
  text += '\n';
  text += lines;
}

}  // namespace

Status SshConfig(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  OutStream& err = c.err;
  // One read transaction: hosts and variables of one state.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto extras = ReadHostExtras(db);
  if (!extras) return extras.error();
  auto stmt = db.Prepare(store::kHostReach, {std::nullopt});
  if (!stmt) return stmt.error();
  std::string text(kGeneratedLine), notes;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    // The VPN address, else the public one (an empty text is none).
    const int column = stmt->ColumnIsNull(5) ? 6 : 5;
    std::optional<std::string_view> address;
    if (!stmt->ColumnIsNull(column)) address = stmt->ColumnText(column);
    AddHost(stmt->ColumnText(0), address, extras->Of(stmt->ColumnText(1)), text, notes);
  }
  // A lost note changes nothing in the configuration.
  if (!notes.empty()) (void)err.Write(notes);
  return out.Write(text);
}

}  // namespace korvane::inventory
