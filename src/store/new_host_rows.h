// Adding many new hosts at once, each with its variables and memberships,
// as bringing in a fleet does: the statements are prepared once and run
// for every host, where store/host_variables.h's Set* calls read each row
// before they write it. A host added here has a new random id, so none of
// its derived row ids can exist yet, and plain inserts are right. Used on
// one thread, inside the caller's write transaction.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// The host columns of a new row.
struct NewHost {
  std::string_view id, name, arch, os;
  std::optional<std::string_view> rolle, vpn_ip, public_ip, kommentar;
};

class NewHostRows {
 public:
  // Prepares the inserts; with_variables: also those of variables and
  // memberships, creating their tables when missing (a store that gets no
  // such row keeps its layout).
  static Result<NewHostRows> Prepare(Db& db, bool with_variables);

  // Inserts the host, then one row per variable (key, value) and group.
  // REQUIRES: prepared with_variables, unless both are empty.
  Status Add(const NewHost& host, std::span<const std::pair<std::string, std::string>> variables,
             std::span<const std::string> groups);

 private:
  NewHostRows(Stmt host, Stmt variable, Stmt group)
      : host_(std::move(host)), variable_(std::move(variable)), group_(std::move(group)) {}
  Stmt host_, variable_, group_;
};

}  // namespace korvane::store
