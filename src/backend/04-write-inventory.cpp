// The commands that keep the inventory and the master data: host, secret and
// the three master-data kinds add one row each or hand over to their listing.
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "backend/03-cli.h"
#include "backend/04-write.h"
#include "quote.h"

namespace korvane {

namespace {

// The architecture words a host may carry; stored as typed, so "arm64" and
// "aarch64" stay two values.
constexpr std::array<std::string_view, 3> kValidArch = {"amd64", "arm64", "aarch64"};

bool validArch(std::string_view word) {
  for (std::string_view arch : kValidArch) {
    if (arch == word) return true;
  }
  return false;
}

// Binds values to positions 1, 2, ... in order and runs the statement.
Status InsertRow(Db& db, std::string_view sql,
                 std::initializer_list<std::optional<std::string_view>> values) {
  auto stmt = db.Prepare(sql);
  if (!stmt) return stmt.error();
  int index = 1;
  for (const auto& value : values) {
    Status st = stmt->BindOptionalText(index++, value);
    if (!st.ok()) return st;
  }
  return stmt->Run();
}

Status AddHost(Db& db, Words words, OutStream& out) {
  if (words.size() < 3) {
    return Status::Error("usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]");
  }
  const std::string& name = words[0];
  const std::string& arch = words[1];
  // Checked before the store is touched, so a bad word never costs a lookup.
  if (!validArch(arch)) {
    return Status::Error("arch " + Quote(arch) + " ungueltig (amd64|arm64|aarch64)");
  }
  const std::string id = neueID();
  Status st = InsertRow(db,
                        "INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip)\n\t\t\t"
                        "VALUES (?,?,?,?,?,?,?)",
                        {id, name, arch, words[2], nullIf(WordAt(words, 3)),
                         nullIf(WordAt(words, 4)), nullIf(WordAt(words, 5))});
  if (!st.ok()) return st;
  // The row is stored; a lost confirmation line does not undo it.
  (void)out.Write("Host angelegt: " + name + " (" + std::string(ShortID(id)) + ")\n");
  return Status();
}

Status AddSecret(Db& db, Words words, OutStream& out) {
  if (words.size() < 4) {
    return Status::Error("usage: secret add <host> <dienst> <name> <speicher> [zweck]");
  }
  auto host_id = resolveID(db, LookupTable::kHost, words[0]);
  if (!host_id) return host_id.error();
  const std::string& dienst = words[1];
  const std::string& name = words[2];
  const std::string& speicher = words[3];
  const std::string id = neueID();
  std::optional<std::string_view> host_ref;
  if (*host_id) host_ref = **host_id;
  Status st = InsertRow(db,
                        "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,zweck)\n\t\t\t"
                        "VALUES (?,?,?,?,?,?)",
                        {id, host_ref, dienst, name, speicher, nullIf(WordAt(words, 4))});
  if (!st.ok()) return st;
  (void)out.Write("Secret-Referenz angelegt: " + dienst + "/" + name + " -> " + speicher + " (" +
                  std::string(ShortID(id)) + ")\n");
  return Status();
}

Status AddStammdaten(Db& db, StammdatenArt kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error("usage: " + table + " add <name> [kommentar]");
  const std::string& name = words[0];
  const std::string id = neueID();
  // The table name is one of three fixed words, never user text.
  Status st = InsertRow(db, "INSERT INTO " + table + " (id,name,kommentar) VALUES (?,?,?)",
                        {id, name, nullIf(WordAt(words, 1))});
  if (!st.ok()) return st;
  (void)out.Write(table + " angelegt: " + name + " (" + std::string(ShortID(id)) + ")\n");
  return Status();
}

}  // namespace

Status CmdHost(Db& db, Words words, OutStream& out) {
  if (words.empty()) {
    return Status::Error("usage: host <list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]>");
  }
  if (words[0] == "list") return ListHosts(db, out);
  if (words[0] == "add") return AddHost(db, words.subspan(1), out);
  return Status::Error("unbekannt: host " + words[0]);
}

Status CmdSecret(Db& db, Words words, OutStream& out) {
  if (words.empty()) {
    return Status::Error("usage: secret <list | add <host> <dienst> <name> <speicher> [zweck]>");
  }
  if (words[0] == "list") return ListSecrets(db, out);
  if (words[0] == "add") return AddSecret(db, words.subspan(1), out);
  return Status::Error("unbekannt: secret " + words[0]);
}

Status CmdStammdaten(Db& db, StammdatenArt kind, Words words, OutStream& out) {
  const std::string table(TableName(kind));
  if (words.empty()) return Status::Error("usage: " + table + " <list | add <name> [kommentar]>");
  if (words[0] == "list") return ListStammdaten(db, kind, out);
  if (words[0] == "add") return AddStammdaten(db, kind, words.subspan(1), out);
  return Status::Error("unbekannt: " + table + " " + words[0]);
}

}  // namespace korvane
