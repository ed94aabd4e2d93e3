// The ssh configuration: the whole text first, then one write; the notes
// about left-out hosts go to err as they are found.
#include "inventory/ssh_config.h"

#include <string>

#include "base/quote.h"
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

Status SshConfig(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  OutStream& err = c.err;
  auto stmt = db.Prepare(store::kHostReach, {std::nullopt});
  if (!stmt) return stmt.error();
  std::string text, notes;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    const std::string_view name = stmt->ColumnText(0);
    // The VPN address, else the public one (an empty text is none).
    const int column = stmt->ColumnIsNull(5) ? 6 : 5;
    if (stmt->ColumnIsNull(column)) continue;
    const std::string_view address = stmt->ColumnText(column);
    if (!IsPlainSshPattern(name)) {
      notes += "ssh-config: host " + Quote(name) + " ausgelassen: kein einfaches ssh-Muster\n";
      continue;
    }
    // "%" would start one of ssh's expansions in HostName.
    if (!IsPlainSshWord(address, "%")) {
      notes += "ssh-config: host " + Quote(name) + " ausgelassen: Adresse " + Quote(address) +
               " ist kein einfaches ssh-Wort\n";
      continue;
    }
    if (!text.empty()) text += '\n';
    text += "Host ";
    text += name;
    text += "\n    HostName ";
    text += address;
    text += '\n';
  }
  // A lost note changes nothing in the configuration.
  if (!notes.empty()) (void)err.Write(notes);
  return out.Write(text);
}

}  // namespace korvane::inventory
