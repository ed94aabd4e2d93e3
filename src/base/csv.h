// Comma-separated values as RFC 4180 has them, read and written by libcsv:
// fields in double quotes may hold commas, line breaks and doubled quotes;
// records end with CRLF or LF. Used for the spreadsheets admins keep beside
// the store. Pure functions; thread-safe.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane {

// Appends one record to text: every field in double quotes (a quote inside
// doubled), separated by commas, then line_end.
void AppendCsvRecord(std::string& text, std::span<const std::string_view> fields,
                     std::string_view line_end = "\r\n");

struct CsvRecord {
  size_t line = 0;  // the line the record begins on, from 1
  std::vector<std::string> fields;
};

// The records of text, blank lines skipped, a UTF-8 byte order mark at the
// start dropped. Errors name source and the line: a quote inside an
// unquoted field, a quoted field that is never closed, text that is not
// UTF-8.
Result<std::vector<CsvRecord>> ReadCsv(std::string_view text, std::string_view source);

}  // namespace korvane
