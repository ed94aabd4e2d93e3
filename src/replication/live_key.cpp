// The two live keys of the schema and the conflict message.
#include "replication/live_key.h"

#include <array>

#include "base/quote.h"
#include "store/host_queries.h"
#include "store/ids.h"
#include "store/secret_queries.h"

namespace korvane::replication {

namespace {

constexpr std::string_view kHostKey[] = {"name"};
// Order matters: with the row's own id at ?1, host_id binds to ?2, dienst to ?3 and name to ?4 of
// kSecretOtherLive.
constexpr std::string_view kSecretKey[] = {"host_id", "dienst", "name"};

// Each entry only views its key array, so those arrays need static storage too; FindLiveKey
// returns pointers into this table, valid for the whole run.
const std::array<LiveKey, 2> kLiveKeys = {{
    {"host", store::kHostOtherLive, kHostKey, "host"},
    {"secret_ref", store::kSecretOtherLive, kSecretKey, "secret"},
}};

}  // namespace

const LiveKey* FindLiveKey(std::string_view table) {
  for (const LiveKey& key : kLiveKeys) {
    if (key.table == table) return &key;
  }
  return nullptr;
}

std::string LiveConflictMessage(const LiveKey& key, std::string_view what, std::string_view host,
                                ConflictRow first, ConflictRow second, std::string_view git_file) {
  std::string message = Quote(what);
  // A secret's key adds its host, as in "ssh/root" auf host "web-03"; a host's key leaves this
  // part out.
  if (!host.empty()) {
    message += " auf host ";
    message += Quote(host);
  }
  message += " ist zweimal lebend: ";
  message += store::ShortId(first.id);
  message += " (";
  message += first.place;
  message += ") und ";
  message += store::ShortId(second.id);
  message += " (";
  message += second.place;
  // Both endings start with the parenthesis that closes second.place, so neither may drop it.
  if (git_file.empty()) {
    message += "); einen stilllegen (korvane ";
    message += key.command;
    message += " rm ...) und erneut synchronisieren";
    return message;
  }
  // Copied because a string_view cannot be joined to a string with +.
  const std::string file(git_file);
  message += "); zum Loesen den eigenen stilllegen (korvane ";
  message += key.command;
  message += " rm ...), dann git show MERGE_HEAD:" + file + " | korvane import, korvane export > " +
             file + ", git add " + file + ", git commit --no-edit";
  return message;
}

}  // namespace korvane::replication
