// Fuzzes the CSV reader and the spreadsheet's fleet: any bytes either read
// or are refused with a message naming a line; what reads, written again,
// reads back as the same fields on lines in order.
#include "base/csv.h"
#include "inventory/fleet_csv.h"
#include "targets.h"

namespace korvane::fuzz {

int FuzzCsv(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto records = ReadCsv(text, "f");
  auto fleet = inventory::FleetFromCsv(text, "f");
  Require(static_cast<bool>(records) == static_cast<bool>(fleet),
          "the fleet and the reader disagree");
  if (!records) {
    Require(records.error().message().starts_with("f Zeile "), "a refusal without its line");
    return 0;
  }
  std::string written;
  size_t line = 0;
  for (const CsvRecord& record : *records) {
    Require(record.line > line, "records out of line order");
    line = record.line;
    // A record of one empty field is a blank line, which the reader skips.
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;
    std::vector<std::string_view> fields(record.fields.begin(), record.fields.end());
    AppendCsvRecord(written, fields);
  }
  auto again = ReadCsv(written, "f");
  Require(static_cast<bool>(again), "written CSV does not read");
  size_t next = 0;
  for (const CsvRecord& record : *records) {
    if (record.fields.size() == 1 && record.fields[0].empty()) continue;
    Require(next < again->size() && (*again)[next].fields == record.fields,
            "written CSV reads as other fields");
    ++next;
  }
  Require(next == again->size(), "written CSV reads as more records");
  return 0;
}

}  // namespace korvane::fuzz
