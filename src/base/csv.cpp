// CSV through libcsv. The text is fed to the parser one line at a time, so
// that each record's last line is known when it ends; its first line is
// that less the line breaks inside its fields. A line ends, as libcsv has
// it, with LF, CRLF or a CR alone.
#include "base/csv.h"

#include <csv.h>

#include <algorithm>

#include "base/utf8.h"

namespace korvane {

void AppendCsvRecord(std::string& text, std::span<const std::string_view> fields,
                     std::string_view line_end) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ',';
    const std::string_view field = fields[i];
    // Every byte a quote at worst, doubled, and the two around it.
    const size_t start = text.size();
    text.resize(start + 2 * field.size() + 2);
    const size_t written =
        csv_write(text.data() + start, text.size() - start, field.data(), field.size());
    text.resize(start + written);
  }
  text += line_end;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the line that starts at pos ends, its line break included.
size_t LineEnd(std::string_view text, size_t pos) {
  const size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) return text.size();
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
  return end + 1;
}

size_t LineBreaks(std::string_view text) {
  size_t breaks = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++breaks;
  }
  return breaks;
}

struct Collector {
  std::vector<CsvRecord> records;
  std::vector<std::string> fields;
  size_t line = 0;  // the line being fed
};

void OnField(void* data, size_t size, void* context) {
  auto* collector = static_cast<Collector*>(context);
  collector->fields.emplace_back(data == nullptr ? "" : static_cast<const char*>(data), size);
}

void OnRecord(int /*terminator*/, void* context) {
  auto* collector = static_cast<Collector*>(context);
  size_t breaks = 0;
  for (const std::string& field : collector->fields) breaks += LineBreaks(field);
  collector->records.push_back({collector->line - breaks, std::move(collector->fields)});
  collector->fields.clear();
}

Status LineError(std::string_view source, size_t line, std::string_view what) {
  std::string message(source);
  message += " Zeile ";
  message += std::to_string(line);
  message += ": ";
  message += what;
  return Status::Error(std::move(message));
}

class Parser {
 public:
  Parser() { ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0; }
  ~Parser() { csv_free(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  bool ok() const { return ok_; }
  bool Feed(std::string_view text, Collector& collector) {
    return csv_parse(&parser_, text.data(), text.size(), OnField, OnRecord, &collector) ==
           text.size();
  }
  bool Finish(Collector& collector) {
    return csv_fini(&parser_, OnField, OnRecord, &collector) == 0;
  }

 private:
  csv_parser parser_{};
  bool ok_ = false;
};

// The first line after line `after` that is not blank (where an unfinished
// record began).
size_t FirstLineAfter(std::string_view text, size_t after) {
  size_t line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    ++line;
    const size_t next = LineEnd(text, pos);
    const std::string_view content = text.substr(pos, next - pos);
    if (line > after && content != "\n" && content != "\r\n" && content != "\r") return line;
    pos = next;
  }
  return line;
}

}  // namespace

Result<std::vector<CsvRecord>> ReadCsv(std::string_view text, std::string_view source) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Parser parser;
  if (!parser.ok()) return Fail(std::string(source) + ": CSV-Leser nicht bereit");
  Collector collector;
  size_t pos = 0;
  size_t ended_line = 0;  // the line the last whole record ended on
  while (pos < text.size()) {
    ++collector.line;
    const size_t next = LineEnd(text, pos);
    const std::string_view line = text.substr(pos, next - pos);
    if (!IsUtf8(line)) return Fail(LineError(source, collector.line, "kein UTF-8"));
    const size_t before = collector.records.size();
    if (!parser.Feed(line, collector)) {
      return Fail(LineError(source, collector.line, "Anfuehrungszeichen mitten im Feld"));
    }
    if (collector.records.size() > before) ended_line = collector.line;
    pos = next;
  }
  if (!parser.Finish(collector)) {
    return Fail(LineError(source, FirstLineAfter(text, ended_line),
                          "Anfuehrungszeichen bis zum Ende nicht geschlossen"));
  }
  return std::move(collector.records);
}

}  // namespace korvane
