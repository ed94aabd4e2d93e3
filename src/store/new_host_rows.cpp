// The three inserts, bound and run once per row.
#include "store/new_host_rows.h"

#include "store/host_variables.h"

namespace korvane::store {

namespace {

Status RunOnce(Stmt& stmt, Params params) {
  Status st = stmt.BindAll(params);
  if (st.ok()) st = stmt.Run();
  stmt.Reset();
  return st;
}

}  // namespace

Result<NewHostRows> NewHostRows::Prepare(Db& db, bool with_variables) {
  auto host = db.Prepare(
      "INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar)\n\t\t\t"
      "VALUES (?,?,?,?,?,?,?,?)");
  if (!host) return Fail(host.error());
  if (!with_variables) return NewHostRows(std::move(*host), Stmt(), Stmt());
  Status created = CreateHostVariableTables(db);
  if (!created.ok()) return Fail(created);
  auto variable = db.Prepare(
      "INSERT INTO host_variable (id, host_id, schluessel, wert) VALUES (?1, ?2, ?3, ?4)");
  if (!variable) return Fail(variable.error());
  auto group = db.Prepare("INSERT INTO host_gruppe (id, host_id, gruppe) VALUES (?1, ?2, ?3)");
  if (!group) return Fail(group.error());
  return NewHostRows(std::move(*host), std::move(*variable), std::move(*group));
}

Status NewHostRows::Add(const NewHost& host,
                        std::span<const std::pair<std::string, std::string>> variables,
                        std::span<const std::string> groups) {
  Status st = RunOnce(host_, {host.id, host.name, host.arch, host.os, Param(host.rolle),
                              Param(host.vpn_ip), Param(host.public_ip), Param(host.kommentar)});
  if (!st.ok()) return st;
  for (const auto& [key, value] : variables) {
    st = RunOnce(variable_, {HostVariableId(host.id, key), host.id, key, value});
    if (!st.ok()) return st;
  }
  for (const std::string& group : groups) {
    st = RunOnce(group_, {HostGroupId(host.id, group), host.id, group});
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane::store
