// The insert, bound and run once per host.
#include "store/new_host_rows.h"

namespace korvane::store {

Result<NewHostRows> NewHostRows::Prepare(Db& db) {
  auto host = db.Prepare(
      "INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar)\n\t\t\t"
      "VALUES (?,?,?,?,?,?,?,?)");
  if (!host) return Fail(host.error());
  return NewHostRows(std::move(*host));
}

Status NewHostRows::Add(const NewHost& host) {
  Status st = host_.BindAll({host.id, host.name, host.arch, host.os, Param(host.rolle),
                             Param(host.vpn_ip), Param(host.public_ip), Param(host.kommentar)});
  if (st.ok()) st = host_.Run();
  host_.Reset();
  return st;
}

}  // namespace korvane::store
