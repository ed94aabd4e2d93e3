// The three fixed queries of the overview. Constant texts.
#pragma once
#include <string_view>

namespace korvane::web {

// The queries behind "/api/hosts", "/api/vorgaenge" and "/api/secrets"; the
// page shows the same rows.
inline constexpr std::string_view kHostsQuery =
    "SELECT name, arch, os, COALESCE(rolle,'-') AS rolle,\n"
    "\t\tCOALESCE(vpn_ip,'-') AS vpn_ip FROM v_host_inventory";
inline constexpr std::string_view kVorgaengeQuery =
    "SELECT substr(v.id,1,8) AS id, v.typ, v.dienst, v.status,\n"
    "\t\tCOALESCE(h.name,'-') AS host, substr(v.erstellt_am,1,16) AS wann\n"
    "\t\tFROM vorgang v LEFT JOIN host h ON h.id=v.host_id\n"
    "\t\tWHERE v.geloescht_am IS NULL ORDER BY v.erstellt_am DESC, v.id DESC LIMIT 30";
inline constexpr std::string_view kSecretsQuery =
    "SELECT COALESCE(host,'-') AS host, dienst, secret, speicher,\n"
    "\t\tCOALESCE(rotiert_am,'-') AS rotiert FROM v_secret_inventory";

}  // namespace korvane::web
