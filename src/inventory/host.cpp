// Adding a host (its architecture checked before the store is touched), the
// listing of live hosts, showing one, changing and retiring one.
#include "inventory/host.h"

#include <array>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "inventory/change.h"
#include "inventory/listing.h"
#include "store/ids.h"

namespace korvane::inventory {

namespace {

bool IsValidArch(std::string_view word) {
  for (std::string_view arch : kValidArch) {
    if (arch == word) return true;
  }
  return false;
}

Status CheckArch(std::string_view arch) {
  if (IsValidArch(arch)) return Status();
  return Status::Error("arch " + Quote(arch) + " ungueltig (amd64|arm64|aarch64)");
}

// The host's fields, one line each: upper-case title and value.
constexpr std::string_view kShowFields =
    "WITH f(n, title) AS (VALUES (1,'NAME'),(2,'ID'),(3,'ARCH'),(4,'OS'),(5,'ROLLE'),"
    "(6,'VPN_IP'),(7,'PUBLIC_IP'),(8,'KOMMENTAR'),(9,'ERSTELLT'),(10,'GEAENDERT'))\n"
    "\tSELECT f.title, COALESCE(CASE f.n WHEN 1 THEN h.name WHEN 2 THEN h.id WHEN 3 THEN h.arch\n"
    "\t\tWHEN 4 THEN h.os WHEN 5 THEN h.rolle WHEN 6 THEN h.vpn_ip WHEN 7 THEN h.public_ip\n"
    "\t\tWHEN 8 THEN h.kommentar WHEN 9 THEN h.erstellt_am ELSE h.geaendert_am END, '-')\n"
    "\tFROM f, host h WHERE h.id = ? ORDER BY f.n";

constexpr std::string_view kShowSecrets =
    "SELECT dienst, name, COALESCE(zweck,'-'), speicher, COALESCE(rotiert_am,'-')\n"
    "\tFROM secret_ref WHERE host_id = ? AND geloescht_am IS NULL ORDER BY dienst, name, id";

constexpr std::string_view kShowVorgaenge =
    "SELECT substr(id,1,8), typ, dienst, status, substr(erstellt_am,1,16)\n"
    "\tFROM vorgang WHERE host_id = ? AND geloescht_am IS NULL\n"
    "\tORDER BY erstellt_am DESC, id DESC LIMIT 5";

}  // namespace

Status AddHost(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 3) {
    return Status::Error("usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]");
  }
  const std::string& name = words[0];
  const std::string& arch = words[1];
  // Checked before the store is touched, so a bad word never costs a lookup.
  Status checked = CheckArch(arch);
  if (!checked.ok()) return checked;
  const std::string id = store::NewId();
  Status st = store::RunWithTexts(db,
                                  "INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip)\n\t\t\t"
                                  "VALUES (?,?,?,?,?,?,?)",
                                  {id, name, arch, words[2], store::NullIf(WordAt(words, 3)),
                                   store::NullIf(WordAt(words, 4)), store::NullIf(WordAt(words, 5))});
  if (!st.ok()) return st;
  // The row is stored; a lost confirmation line does not undo it.
  (void)out.Write("Host angelegt: " + name + " (" + std::string(store::ShortId(id)) + ")\n");
  return Status();
}

Status ListHosts(store::Db& db, OutStream& out) {
  return ListRows(db, out, "SELECT name, arch, os, COALESCE(rolle, '-') FROM v_host_inventory",
                  "HOST\tARCH\tOS\tROLLE\n", "(keine Hosts)\n");
}

Status ShowHost(store::Db& db, Words words, OutStream& out) {
  if (words.empty()) return Status::Error("usage: host show <name>");
  // One read transaction: the three blocks show one state of the store.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto id = store::FindLiveIdByName(db, store::LookupTable::kHost, words[0]);
  if (!id) return id.error();
  Status st = ListRows(db, out, kShowFields, "", "", {*id});
  if (st.ok()) st = out.Write("\n");
  if (st.ok()) {
    st = ListRows(db, out, kShowSecrets, "DIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n",
                  "(keine Secret-Referenzen)\n", {*id});
  }
  if (st.ok()) st = out.Write("\n");
  if (st.ok()) {
    st = ListRows(db, out, kShowVorgaenge, "ID\tTYP\tDIENST\tSTATUS\tWANN\n", "(keine Vorgaenge)\n",
                  {*id});
  }
  return st;
}

Status ChangeHost(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 3) return Status::Error("usage: host set <name> <feld> <wert>");
  const std::string& name = words[0];
  const std::string& wert = words[2];
  auto field = FindField(kHostFields, words[1]);
  if (!field) return field.error();
  auto value = FieldValue(**field, wert);
  if (!value) return value.error();
  const bool rename = (*field)->name == "name";
  if ((*field)->name == "arch") {
    Status checked = CheckArch(wert);
    if (!checked.ok()) return checked;
  }
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(db, "host", [&]() -> Result<std::string> {
    auto found = store::FindLiveIdByName(db, store::LookupTable::kHost, name);
    if (!found || !rename) return found;
    // The store's index would refuse it too, but without naming the host.
    auto other = store::LookupLiveId(db, store::LookupTable::kHost, wert);
    if (!other) return Fail(other.error());
    if (!*other || **other == *found) return found;
    std::string message = "host ";
    message += Quote(wert);
    message += " gibt es schon (";
    message += store::ShortId(**other);
    message += ")";
    return Fail(std::move(message));
  }, change);
  if (!id) return id.error();
  Confirm(out, "Host geaendert: ", rename ? wert : name, *id);
  return Status();
}

Status RemoveHost(store::Db& db, Words words, OutStream& out) {
  if (words.empty()) return Status::Error("usage: host rm <name>");
  auto id = ChangeOne(
      db, "host", [&] { return store::FindLiveIdByName(db, store::LookupTable::kHost, words[0]); }, {},
      true);
  if (!id) return id.error();
  Confirm(out, "Host entfernt: ", words[0], *id);
  return Status();
}

}  // namespace korvane::inventory
