// A fleet as another source describes it (an Ansible inventory, a
// spreadsheet, an ssh configuration), read into one neutral list of host
// records, so that the sources share the checks and the writing code
// (inventory/fleet_import.h). Plain data.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::inventory {

// One host of a source; a field without a value is one the source gives
// none for (an existing host keeps its own).
struct FleetHost {
  std::string where;  // how messages name its place: `<datei> Zeile 3`, `<datei>`
  std::string name;
  std::optional<std::string> arch, os, rolle, vpn_ip, public_ip, kommentar;
  std::vector<std::string> gruppen;                            // in the source's order
  std::vector<std::pair<std::string, std::string>> variablen;  // key, value
  // Why the source's record cannot be taken at all (a row too long), or
  // empty; such a record is reported in its place and nothing is taken.
  std::string fault;
};

struct FleetGroupVariable {
  std::string gruppe, schluessel, wert;
};

struct Fleet {
  std::vector<FleetHost> hosts;
  std::vector<FleetGroupVariable> gruppen_variablen;
  // Whatever the source held that cannot be taken, one line each
  // (`<where>: <why>`); any of them and nothing is taken.
  std::vector<std::string> problems;
};

// What the command line adds to every source.
struct FleetDefaults {
  std::optional<std::string> arch;     // --arch: for hosts whose source gives none
  std::optional<std::string> os;       // --os: likewise
  std::vector<std::string> rolle_aus;  // --rolle-aus: the role is the first of these groups
  bool probelauf = false;              // --probelauf: print, change nothing
};

}  // namespace korvane::inventory
