// The header's columns sorted into fields, groups, ignored columns and
// variables once; then each record read by them.
#include "inventory/fleet_csv.h"

#include <algorithm>
#include <array>

#include "base/csv.h"
#include "base/key_match.h"
#include "base/quote.h"

namespace korvane::inventory {

namespace {

// Turns CSV text into a Fleet in two passes: ReadHeader maps the first record's cells to columns,
// then ReadHost reads each later record by position against that map. Flaws in the header go into
// fleet.problems, and a record of the wrong width becomes a host that carries only a fault, so
// reading goes on and one run can report several flaws. Only a failure of ReadCsv itself ends as
// an error. The header has to be read first, since its columns decide where a cell goes.
enum class Column {
  kName,
  kArch,
  kOs,
  kRolle,
  kVpnIp,
  kPublicIp,
  kKommentar,
  kGruppen,
  kIgnored,
  kVariable
};

struct Named {
  std::string_view name;
  Column column;
};

// A header cell found here takes this spelling of its name; one that is not found becomes
// kVariable, which therefore has no entry in the table.
constexpr std::array<Named, 11> kColumns = {{
    {"name", Column::kName},
    {"arch", Column::kArch},
    {"os", Column::kOs},
    {"rolle", Column::kRolle},
    {"vpn_ip", Column::kVpnIp},
    {"public_ip", Column::kPublicIp},
    {"kommentar", Column::kKommentar},
    {"gruppen", Column::kGruppen},
    {"id", Column::kIgnored},
    {"erstellt_am", Column::kIgnored},
    {"geaendert_am", Column::kIgnored},
}};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The two vectors run in parallel: index i in both describes cell i of a record.
struct Header {
  std::vector<Column> columns;
  std::vector<std::string> names;  // as written, trimmed
};

Header ReadHeader(const CsvRecord& record, std::string_view where, Fleet& fleet) {
  Header header;
  bool has_name = false;
  for (const std::string& cell : record.fields) {
    const std::string_view name = Trimmed(cell);
    auto known = std::ranges::find_if(
        kColumns, [&](const Named& column) { return EqualFoldKey(column.name, name); });
    Column column = known == kColumns.end() ? Column::kVariable : known->column;
    if (column == Column::kName) has_name = true;
    // known may be dereferenced here because it is the end iterator only when column is kVariable.
    const std::string_view key = column == Column::kVariable ? name : known->name;
    if (std::ranges::find(header.names, key) != header.names.end()) {
      fleet.problems.push_back(std::string(where) + ": Spalte " + Quote(key) + " doppelt");
    }
    // A doubled column is still appended, so the column count stays equal to the header's cells
    // and the width check in ReadHost holds.
    header.columns.push_back(column);
    header.names.emplace_back(key);
  }
  if (!has_name) fleet.problems.push_back(std::string(where) + ": keine Spalte name");
  return header;
}

// The groups of a cell: separated by blanks or commas.
std::vector<std::string> SplitGroups(std::string_view cell) {
  std::vector<std::string> groups;
  size_t pos = 0;
  while (pos < cell.size()) {
    const size_t end = cell.find_first_of(" ,\t", pos);
    const size_t stop = end == std::string_view::npos ? cell.size() : end;
    // Adjacent separators give no empty group: "web, db" yields "web" at 0, nothing at 4 and "db"
    // at 5.
    if (stop > pos) groups.emplace_back(cell.substr(pos, stop - pos));
    pos = stop + 1;
  }
  return groups;
}

void ReadHost(const CsvRecord& record, const Header& header, std::string where, Fleet& fleet) {
  FleetHost host;
  host.where = std::move(where);
  // A record with 5 cells under 7 columns gets the fault "5 Felder, die Kopfzeile nennt 7" and no
  // name. Past this check, i is a valid index into columns and names.
  if (record.fields.size() != header.columns.size()) {
    host.fault = std::to_string(record.fields.size()) + " Felder, die Kopfzeile nennt " +
                 std::to_string(header.columns.size());
    fleet.hosts.push_back(std::move(host));
    return;
  }
  for (size_t i = 0; i < record.fields.size(); ++i) {
    const std::string& cell = record.fields[i];
    // Skipping leaves the optional unset, which the import reads as not given. A cell of blanks is
    // not empty and is kept.
    if (cell.empty()) continue;
    switch (header.columns[i]) {
      case Column::kName: host.name = cell; break;
      case Column::kArch: host.arch = cell; break;
      case Column::kOs: host.os = cell; break;
      case Column::kRolle: host.rolle = cell; break;
      case Column::kVpnIp: host.vpn_ip = cell; break;
      case Column::kPublicIp: host.public_ip = cell; break;
      case Column::kKommentar: host.kommentar = cell; break;
      case Column::kGruppen:
        for (std::string& group : SplitGroups(cell)) host.gruppen.push_back(std::move(group));
        break;
      case Column::kIgnored: break;
      case Column::kVariable: host.variablen.emplace_back(header.names[i], cell); break;
    }
  }
  fleet.hosts.push_back(std::move(host));
}

}  // namespace

Result<Fleet> FleetFromCsv(std::string_view text, std::string_view source) {
  auto records = ReadCsv(text, source);
  if (!records) return Fail(records.error());
  Fleet fleet;
  // Input without records is a problem of the fleet, not an error.
  if (records->empty()) {
    fleet.problems.push_back(std::string(source) + ": keine Kopfzeile");
    return fleet;
  }
  auto line = [&](const CsvRecord& record) {
    return std::string(source) + " Zeile " + std::to_string(record.line);
  };
  const Header header = ReadHeader(records->front(), line(records->front()), fleet);
  // Without names the rows name no host: the header's problem says all.
  if (std::ranges::find(header.columns, Column::kName) == header.columns.end()) return fleet;
  // Record 0 is the header.
  for (size_t r = 1; r < records->size(); ++r) {
    ReadHost((*records)[r], header, line((*records)[r]), fleet);
  }
  return fleet;
}

}  // namespace korvane::inventory
