// The texts are cut into tables and rows along the export's exact line
// layout, each row's id found by its member line; the rows of one table
// are then walked in id order on both sides at once.
#include "replication/dump_row_texts.h"

#include <cstring>
#include <new>
#include <vector>

namespace korvane::replication {

namespace {

constexpr std::string_view kHead = "{\n \"version\": 1,\n \"tables\": {\n";
constexpr std::string_view kEnd = " }\n}\n";
constexpr std::string_view kRowStart = "   {\n";
constexpr std::string_view kRowEnd = "\n   }";
constexpr std::string_view kIdLead = "\n    \"id\": \"";

struct Row {
  std::string_view id;
  std::string_view text;  // from "   {" to "}"
};

struct Table {
  std::string_view name;
  std::vector<Row> rows;
};

// Reads the text from at, as a cursor over the export's layout.
class Cutter {
 public:
  explicit Cutter(std::string_view text) : text_(text) {}

  bool Take(std::string_view part) {
    if (!text_.substr(at_).starts_with(part)) return false;
    at_ += part.size();
    return true;
  }
  bool AtEnd() const { return at_ == text_.size(); }

  // `"name": ` and the name.
  std::optional<std::string_view> Name() {
    if (!Take("  \"")) return std::nullopt;
    const size_t quote = text_.find('"', at_);
    if (quote == std::string_view::npos) return std::nullopt;
    const std::string_view name = text_.substr(at_, quote - at_);
    at_ = quote + 1;
    if (!Take(": ")) return std::nullopt;
    return name;
  }

  // One row object with its id.
  std::optional<Row> NextRow() {
    const size_t start = at_;
    if (!Take(kRowStart)) return std::nullopt;
    const size_t end = text_.find(kRowEnd, at_ - 1);
    if (end == std::string_view::npos) return std::nullopt;
    at_ = end + kRowEnd.size();
    const std::string_view text = text_.substr(start, at_ - start);
    const size_t lead = text.find(kIdLead);
    if (lead == std::string_view::npos) return std::nullopt;
    const size_t id_start = lead + kIdLead.size();
    const size_t id_end = text.find('"', id_start);
    if (id_end == std::string_view::npos) return std::nullopt;
    // The id as written: an id written in two ways puts its row in both
    // narrowed dumps, where the reader sees it is one.
    return Row{text.substr(id_start, id_end - id_start), text};
  }

  // `[]` or `[\n` rows `\n  ]`, the rows in strict id order (no id twice:
  // the walk pairs each id once).
  bool Rows(std::vector<Row>& rows) {
    if (Take("[]")) return true;
    if (!Take("[\n")) return false;
    for (;;) {
      auto row = NextRow();
      if (!row) return false;
      if (!rows.empty() && !(rows.back().id < row->id)) return false;
      rows.push_back(*row);
      if (Take("\n  ]")) return true;
      if (!Take(",\n")) return false;
    }
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

std::optional<std::vector<Table>> Cut(std::string_view text) {
  Cutter cutter(text);
  if (!cutter.Take(kHead)) return std::nullopt;
  std::vector<Table> tables;
  for (;;) {
    auto name = cutter.Name();
    if (!name || (!tables.empty() && !(tables.back().name < *name))) return std::nullopt;
    Table& table = tables.emplace_back();
    table.name = *name;
    if (!cutter.Rows(table.rows)) return std::nullopt;
    if (cutter.Take("\n")) break;
    if (!cutter.Take(",\n")) return std::nullopt;
  }
  if (!cutter.Take(kEnd) || !cutter.AtEnd()) return std::nullopt;
  return tables;
}

// A dump of the chosen rows, table by table.
class NarrowWriter {
 public:
  void Table(std::string_view name) {
    Close();
    text_ += text_.empty() ? kHead : std::string_view(",\n");
    text_ += "  \"";
    text_ += name;
    text_ += "\": [";
    rows_ = 0;
  }
  void Row(const Row& row) {
    text_ += rows_++ == 0 ? "\n" : ",\n";
    text_ += row.text;
  }
  std::string Finish() {
    Close();
    if (text_.empty()) {
      text_ = kHead;
      text_.pop_back();
    }
    text_ += "\n";
    text_ += kEnd;
    return std::move(text_);
  }

 private:
  void Close() {
    if (!text_.empty()) text_ += rows_ == 0 ? "]" : "\n  ]";
  }
  std::string text_;
  size_t rows_ = 0;
};

// The rows of one table that differ, from both sides in id order.
void NarrowTable(const std::vector<Row>& old_rows, const std::vector<Row>& new_rows,
                 NarrowWriter& old_text, NarrowWriter& new_text) {
  size_t o = 0, n = 0;
  while (o < old_rows.size() || n < new_rows.size()) {
    if (n == new_rows.size() || (o < old_rows.size() && old_rows[o].id < new_rows[n].id)) {
      old_text.Row(old_rows[o++]);
    } else if (o == old_rows.size() || new_rows[n].id < old_rows[o].id) {
      new_text.Row(new_rows[n++]);
    } else {
      if (old_rows[o].text != new_rows[n].text) {
        old_text.Row(old_rows[o]);
        new_text.Row(new_rows[n]);
      }
      ++o;
      ++n;
    }
  }
}

// NarrowDumps, where memory that runs out throws.
std::optional<NarrowedDumps> Narrow(std::string_view before, std::string_view after) {
  auto old_tables = Cut(before);
  if (!old_tables) return std::nullopt;
  auto new_tables = Cut(after);
  if (!new_tables) return std::nullopt;
  NarrowedDumps narrowed;
  NarrowWriter old_text, new_text;
  static const std::vector<Row> kNone;
  // Both lists of tables in name order, walked together.
  auto old_table = old_tables->begin();
  auto new_table = new_tables->begin();
  while (old_table != old_tables->end() || new_table != new_tables->end()) {
    const bool old_first = new_table == new_tables->end() ||
                           (old_table != old_tables->end() && old_table->name < new_table->name);
    const bool new_first = old_table == old_tables->end() ||
                           (new_table != new_tables->end() && new_table->name < old_table->name);
    if (!new_first) old_text.Table(old_table->name);
    if (!old_first) new_text.Table(new_table->name);
    NarrowTable(new_first ? kNone : old_table->rows, old_first ? kNone : new_table->rows, old_text,
                new_text);
    if (!new_first) ++old_table;
    if (!old_first) ++new_table;
  }
  narrowed.before = old_text.Finish();
  narrowed.after = new_text.Finish();
  return narrowed;
}

}  // namespace

// Memory that runs out while cutting gives nothing: the whole texts are
// then read by the reader, which reports it.
std::optional<NarrowedDumps> NarrowDumps(std::string_view before, std::string_view after) {
  try {
    return Narrow(before, after);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace korvane::replication
