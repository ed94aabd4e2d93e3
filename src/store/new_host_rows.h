// Adding many new hosts at once, as bringing in a fleet does: the insert is
// prepared once and run for every host. Their variables and memberships go
// through store/host_variables.h's HostVariableWriter. Used on one thread,
// inside the caller's write transaction.
#pragma once
#include <optional>
#include <string_view>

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
  static Result<NewHostRows> Prepare(Db& db);

  // Inserts the host. The store's errors, such as a live host of the name.
  Status Add(const NewHost& host);

 private:
  explicit NewHostRows(Stmt host) : host_(std::move(host)) {}
  Stmt host_;
};

}  // namespace korvane::store
