// The inventory's command words: each routes its subcommand or answers with
// its usage line; an unknown subcommand is named in the error.
#include "inventory/inventory.h"

#include <string>

#include "inventory/host.h"
#include "inventory/secret.h"
#include "inventory/stammdaten.h"

namespace korvane::inventory {

std::string_view TableName(StammdatenKind kind) {
  switch (kind) {
    case StammdatenKind::kHersteller: return "hersteller";
    case StammdatenKind::kLieferant: return "lieferant";
    case StammdatenKind::kVerkaeufer: return "verkaeufer";
  }
  return "hersteller";
}

Status CmdHost(store::Db& db, Words words, OutStream& out) {
  if (words.empty()) {
    return Status::Error("usage: host <list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]>");
  }
  if (words[0] == "list") return ListHosts(db, out);
  if (words[0] == "add") return AddHost(db, words.subspan(1), out);
  if (words[0] == "show") return ShowHost(db, words.subspan(1), out);
  if (words[0] == "set") return ChangeHost(db, words.subspan(1), out);
  if (words[0] == "rm") return RemoveHost(db, words.subspan(1), out);
  return Status::Error("unbekannt: host " + words[0]);
}

Status CmdHosts(store::Db& db, OutStream& out) { return ListHosts(db, out); }

Status CmdSecret(store::Db& db, Words words, OutStream& out) {
  if (words.empty()) {
    return Status::Error("usage: secret <list | add <host> <dienst> <name> <speicher> [zweck]>");
  }
  if (words[0] == "list") return ListSecrets(db, out);
  if (words[0] == "add") return AddSecret(db, words.subspan(1), out);
  if (words[0] == "rm") return RemoveSecret(db, words.subspan(1), out);
  if (words[0] == "rotiert") return RotateSecret(db, words.subspan(1), out);
  if (words[0] == "set") return ChangeSecret(db, words.subspan(1), out);
  return Status::Error("unbekannt: secret " + words[0]);
}

Status CmdStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error("usage: " + table + " <list | add <name> [kommentar]>");
  if (words[0] == "list") return ListStammdaten(db, kind, out);
  if (words[0] == "add") return AddStammdaten(db, kind, words.subspan(1), out);
  if (words[0] == "rm") return RemoveStammdaten(db, kind, words.subspan(1), out);
  if (words[0] == "set") return ChangeStammdaten(db, kind, words.subspan(1), out);
  return Status::Error("unbekannt: " + table + " " + words[0]);
}

}  // namespace korvane::inventory
