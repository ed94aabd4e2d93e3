// The two live keys of the schema and the conflict message.
#include "replication/live_key.h"

#include <array>

#include "base/quote.h"
#include "store/ids.h"

namespace korvane::replication {

namespace {

constexpr std::string_view kHostKey[] = {"name"};
constexpr std::string_view kSecretKey[] = {"host_id", "dienst", "name"};

const std::array<LiveKey, 2> kLiveKeys = {{
    {"host",
     "SELECT id, name, NULL FROM host WHERE geloescht_am IS NULL AND id<>?1 AND name=?2 LIMIT 1",
     kHostKey, "host"},
    {"secret_ref",
     "SELECT s.id, s.dienst || '/' || s.name, h.name FROM secret_ref s"
     " LEFT JOIN host h ON h.id = s.host_id WHERE s.geloescht_am IS NULL AND s.id<>?1"
     " AND s.host_id=?2 AND s.dienst=?3 AND s.name=?4 LIMIT 1",
     kSecretKey, "secret"},
}};

}  // namespace

const LiveKey* FindLiveKey(std::string_view table) {
  for (const LiveKey& key : kLiveKeys) {
    if (key.table == table) return &key;
  }
  return nullptr;
}

std::string LiveConflictMessage(const LiveKey& key, std::string_view what, std::string_view host,
                                std::string_view local_id, std::string_view incoming_id) {
  std::string message = Quote(what);
  if (!host.empty()) {
    message += " auf host ";
    message += Quote(host);
  }
  message += " ist zweimal lebend: ";
  message += store::ShortId(local_id);
  message += " (hier) und ";
  message += store::ShortId(incoming_id);
  message += " (eingehend); einen stilllegen (korvane ";
  message += key.command;
  message += " rm ...) und erneut synchronisieren";
  return message;
}

}  // namespace korvane::replication
