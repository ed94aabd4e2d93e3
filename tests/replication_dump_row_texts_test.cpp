// Two versions of a dump in export's form compared by the rows whose texts
// differ: the result must be the one of reading both whole, and a text
// that is not exactly in export's form must still be read whole.
#include "replication/dump_row_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replication/dump_changes.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using replication::CompareDumps;
using replication::NarrowDumps;

constexpr const char* kRows =
    "INSERT INTO hersteller (id,name,erstellt_am,geaendert_am) VALUES "
    "('a1','Dell','2026-01-01 00:00:00','2026-01-01 00:00:00'),"
    "('a2','HPE','2026-01-01 00:00:00','2026-01-01 00:00:00'),"
    "('a3','Lenovo','2026-01-01 00:00:00','2026-01-01 00:00:00');"
    "INSERT INTO lieferant (id,name,erstellt_am,geaendert_am) VALUES "
    "('b1','Bechtle','2026-01-01 00:00:00','2026-01-01 00:00:00');";

std::string Lines(const replication::DumpComparison& comparison) {
  std::string text = comparison.covers ? "covers\n" : "lacks\n";
  for (const auto& c : comparison.changes) text += c.table + " " + c.name + " " + c.kind + "\n";
  return text;
}

size_t RowCount(const std::string& dump) {
  size_t rows = 0;
  for (size_t at = dump.find("   {\n"); at != std::string::npos; at = dump.find("   {\n", at + 1))
    ++rows;
  return rows;
}

// The block of lines of the row with id in an export's text.
std::string RowOf(const std::string& dump, const std::string& id) {
  const size_t member = dump.find("\"id\": \"" + id + "\"");
  const size_t start = dump.rfind("   {\n", member);
  return dump.substr(start, dump.find("\n   }", member) + 5 - start);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class DumpRowTexts : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    SqlExec(db(), kRows);
    before_ = Exported();
  }
  // The export of the store at path.
  std::string Exported(const std::string& path = "") {
    RunOptions options;
    options.cwd = dir_.path();
    if (!path.empty()) options.env.emplace_back("KORVANE_DB", path);
    CliResult r = RunKorvane({"export"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // The comparison of both texts read whole: a line feed after the dump
  // leaves its value as it is but puts it out of export's exact form.
  static std::string Whole(const std::string& before, const std::string& after) {
    auto whole = CompareDumps(before + "\n", after + "\n");
    return whole ? Lines(*whole) : "error: " + whole.error().message();
  }
  std::string before_;
};

TEST_F(DumpRowTexts, GivesTheWholeComparisonFromTheDifferingRowsOnly) {
  const struct {
    const char* what;
    std::string sql;
    std::string from, to;  // an edit of the export's text (the store stamps its changes)
    std::string lines;
    size_t before_rows, after_rows;  // in the narrowed dumps
  } cases[] = {
      {"nothing changed", "", "", "", "covers\n", 0, 0},
      {"one changed, one new, one retired",
       "UPDATE hersteller SET kommentar='x', geaendert_am='2026-02-01 00:00:00' WHERE id='a2';"
       "UPDATE hersteller SET geloescht_am='2026-02-01 00:00:00', "
       "geaendert_am='2026-02-01 00:00:00' WHERE id='a3';"
       "INSERT INTO lieferant (id,name,erstellt_am,geaendert_am) VALUES "
       "('b0','Cancom','2026-02-01 00:00:00','2026-02-01 00:00:00');",
       "", "",
       "covers\nhersteller HPE geaendert\nhersteller Lenovo stillgelegt\nlieferant Cancom neu\n", 2,
       3},
      {"a row older", "UPDATE hersteller SET geaendert_am='2025-01-01 00:00:00' WHERE id='a1';", "",
       "", "lacks\nhersteller Dell geaendert\n", 1, 1},
      {"the same time, another value", "", "\"name\": \"Dell\"", "\"name\": \"Dall\"", "lacks\n", 1,
       1},
      {"a row missing", "DELETE FROM hersteller WHERE id='a2';", "", "", "lacks\n", 1, 0},
      {"a table emptied", "DELETE FROM lieferant;", "", "", "lacks\n", 1, 0},
  };
  const std::string base = ReadFile(db());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = dir_ / "copy.db";
    WriteFile(copy, base);
    if (!c.sql.empty()) SqlExec(copy, c.sql);
    std::string after = Exported(copy);
    if (!c.from.empty()) after = Replaced(after, c.from, c.to);
    auto narrowed = NarrowDumps(before_, after);
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(RowCount(narrowed->before), c.before_rows);
    EXPECT_EQ(RowCount(narrowed->after), c.after_rows);
    auto compared = CompareDumps(before_, after);
    ASSERT_TRUE(compared) << compared.error().message();
    EXPECT_EQ(Lines(*compared), c.lines);
    EXPECT_EQ(Lines(*compared), Whole(before_, after));
  }
}

// An id written another way is still the same row; rows out of id order
// are read whole; a row the reader refuses is reported as in the whole
// text.
TEST_F(DumpRowTexts, ReadsWholeWhatIsNotExactlyAnExport) {
  const std::string a1 = RowOf(before_, "a1"), a2 = RowOf(before_, "a2");
  const std::string swapped = Replaced(before_, a1 + ",\n" + a2, a2 + ",\n" + a1);
  const struct {
    const char* what;
    std::string after;
    bool narrowed;
    std::string lines;
  } cases[] = {
      {"an escaped id", Replaced(before_, "\"id\": \"a3\"", "\"id\": \"a\\u0033\""), true,
       "covers\n"},
      {"rows out of id order", swapped, false, "covers\n"},
      {"a row the reader refuses", Replaced(before_, "\"name\": \"HPE\"", "\"name\": HPE"), true,
       Whole(before_, Replaced(before_, "\"name\": \"HPE\"", "\"name\": HPE"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NarrowDumps(before_, c.after).has_value(), c.narrowed);
    auto compared = CompareDumps(before_, c.after);
    EXPECT_EQ(compared ? Lines(*compared) : "error: " + compared.error().message(), c.lines);
    EXPECT_EQ(Whole(before_, c.after), c.lines);
  }
  EXPECT_TRUE(std::string(cases[2].lines).starts_with("error: "));
}

}  // namespace
}  // namespace korvane::test
