// Adding a host (its architecture checked before the store is touched) and
// the listing of live hosts.
#include "inventory/host.h"

#include <array>
#include <string>
#include <string_view>

#include "base/quote.h"
#include "inventory/listing.h"
#include "store/ids.h"

namespace korvane::inventory {

namespace {

// The architecture words a host may carry; stored as typed, so "arm64" and
// "aarch64" stay two values.
constexpr std::array<std::string_view, 3> kValidArch = {"amd64", "arm64", "aarch64"};

bool IsValidArch(std::string_view word) {
  for (std::string_view arch : kValidArch) {
    if (arch == word) return true;
  }
  return false;
}

}  // namespace

Status AddHost(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 3) {
    return Status::Error("usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]");
  }
  const std::string& name = words[0];
  const std::string& arch = words[1];
  // Checked before the store is touched, so a bad word never costs a lookup.
  if (!IsValidArch(arch)) {
    return Status::Error("arch " + Quote(arch) + " ungueltig (amd64|arm64|aarch64)");
  }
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

}  // namespace korvane::inventory
