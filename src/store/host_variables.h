// Host variables, group memberships and group variables: three tables of
// their own, one row per variable, membership or group variable, so that
// two copies that change different ones never overwrite each other. The
// tables are not part of the schema scripts: they are created by the first
// command or import that needs them, so a store that never held such a row
// (and its dump) stays as it was.
//
// Row ids are derived from what a row belongs to, so that two copies that
// set the same variable or add the same membership make the same row, which
// then merges by its change time like any other:
//   host_variable    host id and key      (HostVariableId)
//   host_gruppe      host id and group    (HostGroupId)
//   gruppe_variable  group and key        (GroupVariableId)
// The id is the 32 lower-case hex digits of the name-based UUID (version 5,
// SHA-1) of the text "<table>\0<first>\0<second>" in the namespace
// kDerivedIdNamespace below; every copy of the program computes the same.
//
// Setting a variable to the empty text retires it (its deletion mark); a
// retired row set again comes back live under its id. Every write gives its
// row a change time later than its previous one (store/change.h). Each call
// runs on the caller's thread with the handle it is given, inside the
// caller's write transaction (store::InWriteTransaction); the Set* calls
// create the tables when they are missing. Validation of keys and group
// names is the caller's (inventory/ansible_names.h).
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

inline constexpr std::string_view kHostVariableTable = "host_variable";
inline constexpr std::string_view kHostGroupTable = "host_gruppe";
inline constexpr std::string_view kGroupVariableTable = "gruppe_variable";
inline constexpr std::array<std::string_view, 3> kHostVariableTables = {
    kHostVariableTable, kHostGroupTable, kGroupVariableTable};

// The namespace of the derived ids, as a UUID text.
inline constexpr std::string_view kDerivedIdNamespace = "0e6a3c80-ed17-45b7-9a92-e5fdeafc4981";

std::string HostVariableId(std::string_view host_id, std::string_view key);
std::string HostGroupId(std::string_view host_id, std::string_view group);
std::string GroupVariableId(std::string_view group, std::string_view key);

// Whether the store holds the three tables (all of them: they are only ever
// created together). Only reads.
Result<bool> HostVariableTablesExist(Db& db);

// Creates the three tables, their indexes and change-time triggers where
// missing. REQUIRES: a write transaction is open (the creation is part of
// it and rolls back with it).
Status CreateHostVariableTables(Db& db);

// What a Set* call did to its row.
enum class Setting { kUnchanged, kAdded, kChanged, kRetired };

// Writes rows of the three tables with statements prepared once, for a
// command that writes many (an import of a whole fleet); the Set* functions
// below make one for their one row. A change of a row whose change time has
// no later one the store can write is refused as by store/change.h
// ("<table> <id12>: geaendert_am ... laesst keine spaetere Aenderungszeit
// zu; nichts geaendert"). REQUIRES: the caller's write transaction stays
// open while the writer is used; the writer does not outlive db.
class HostVariableWriter {
 public:
  // Creates the tables where missing.
  static Result<HostVariableWriter> Open(Db& db);

  // As the free functions below.
  Result<Setting> SetHostVariable(std::string_view host_id, std::string_view key,
                                  std::string_view value);
  Result<Setting> SetHostGroup(std::string_view host_id, std::string_view group, bool member);
  Result<Setting> SetGroupVariable(std::string_view group, std::string_view key,
                                   std::string_view value);

  // The statements of one table, prepared on first use.
  struct Statements {
    bool prepared = false;
    Stmt read, insert, update, retire;
  };

 private:
  explicit HostVariableWriter(Db& db) : db_(&db) {}
  Db* db_;
  std::array<Statements, 3> tables_;  // in the order of kHostVariableTables
};

// Sets the variable key of the host host_id to value, or retires it when
// value is empty (a variable that is not live stays as it is:
// kUnchanged). REQUIRES: host_id is a live host's id; key is valid.
Result<Setting> SetHostVariable(Db& db, std::string_view host_id, std::string_view key,
                                std::string_view value);

// Makes the host a member of group (member) or ends its membership.
Result<Setting> SetHostGroup(Db& db, std::string_view host_id, std::string_view group, bool member);

// Sets or (empty value) retires the variable key of group.
Result<Setting> SetGroupVariable(Db& db, std::string_view group, std::string_view key,
                                 std::string_view value);

}  // namespace korvane::store
