// Adding a secret reference, bound to a live host by name or to none, and the
// listing of live references.
#include "inventory/secret.h"

#include <optional>
#include <string>
#include <string_view>

#include "inventory/listing.h"
#include "store/ids.h"

namespace korvane::inventory {

Status AddSecret(store::Db& db, Words words, OutStream& out) {
  if (words.size() < 4) {
    return Status::Error("usage: secret add <host> <dienst> <name> <speicher> [zweck]");
  }
  auto host_id = store::FindLiveId(db, store::LookupTable::kHost, words[0]);
  if (!host_id) return host_id.error();
  const std::string& dienst = words[1];
  const std::string& name = words[2];
  const std::string& speicher = words[3];
  const std::string id = store::NewId();
  std::optional<std::string_view> host_ref;
  if (*host_id) host_ref = **host_id;
  Status st = store::RunWithTexts(db,
                                  "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,zweck)\n\t\t\t"
                                  "VALUES (?,?,?,?,?,?)",
                                  {id, host_ref, dienst, name, speicher, store::NullIf(WordAt(words, 4))});
  if (!st.ok()) return st;
  (void)out.Write("Secret-Referenz angelegt: " + dienst + "/" + name + " -> " + speicher + " (" +
                  std::string(store::ShortId(id)) + ")\n");
  return Status();
}

Status ListSecrets(store::Db& db, OutStream& out) {
  return ListRows(db, out,
                  "SELECT COALESCE(host,'-'), dienst, secret, COALESCE(zweck,'-'),\n\t\t"
                  "speicher, COALESCE(rotiert_am,'-') FROM v_secret_inventory",
                  "HOST\tDIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n", "(keine Secret-Referenzen)\n");
}

}  // namespace korvane::inventory
