// A value's text is the same in the export and in the tie rule, which
// compares copies by the texts the export would write: each value of the
// table is stored in a one-row table, exported, and its member's text
// compared with the tie rule's text of the value read back from the store.
#include "replication/dump_value.h"

#include <gtest/gtest.h>

#include <string>

#include "base/io.h"
#include "replication/catalogue.h"
#include "replication/dump_writer.h"
#include "store/open.h"
#include "support/case_name.h"

namespace korvane::replication {
namespace {

struct ValueCase {
  const char* what;
  const char* sql;  // the value as an SQL expression
};

// The catalogue's tables with columns of no type, which keep every value in
// the storage class it came in.
class DumpValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Open(":memory:", store::Mode::kShared);
    ASSERT_TRUE(opened) << opened.error().message();
    db_ = std::move(*opened);
    for (const SyncTable& table : kSyncTables) {
      std::string sql = "CREATE TABLE " + std::string(table.name) + " (";
      for (size_t c = 0; c < table.columns.size(); ++c) {
        sql += (c > 0 ? "," : "") + std::string(table.columns[c]);
      }
      ASSERT_TRUE(db_.Exec(sql + ")").ok()) << sql;
    }
  }

  // Stores the value as the one row's kommentar of hersteller.
  void Store(const std::string& sql) {
    Status st = db_.Exec("INSERT INTO hersteller (id, kommentar) VALUES ('h1', " + sql + ")");
    ASSERT_TRUE(st.ok()) << st.message();
  }

  // The tie rule's text of the value as the store holds it.
  std::string TieRuleText() {
    auto query = db_.Prepare("SELECT kommentar FROM hersteller");
    EXPECT_TRUE(query);
    auto row = query->Step();
    EXPECT_TRUE(row && *row);
    std::string text;
    AppendDumpValue(text, query->ColumnValue(0));
    return text;
  }

  store::Db db_;
};

// The text of the member "kommentar" in the export, or the export's error.
std::string ExportedText(store::Db& db) {
  StringOutStream out;
  Status st = Export(db, out);
  if (!st.ok()) return "error: " + st.message();
  const std::string lead = "\"kommentar\": ";
  const size_t begin = out.text().find(lead);
  if (begin == std::string::npos) return "no member in " + out.text();
  std::string text = out.text().substr(begin + lead.size());
  text.resize(text.find('\n'));  // escapes keep line breaks out of the value
  if (text.ends_with(',')) text.pop_back();
  return text;
}

class DumpValueSameTest : public DumpValueTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(DumpValueSameTest, InExportAndTieRule) {
  Store(GetParam().sql);
  const std::string exported = ExportedText(db_);
  EXPECT_EQ(TieRuleText(), exported);
  EXPECT_FALSE(exported.starts_with("error")) << exported;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DumpValueSameTest,
    ::testing::Values(ValueCase{"null", "NULL"}, ValueCase{"zero", "0"},
                      ValueCase{"negative", "-42"}, ValueCase{"INT64_MAX", "9223372036854775807"},
                      ValueCase{"INT64_MIN", "-9223372036854775807 - 1"},
                      ValueCase{"real zero", "0.0"}, ValueCase{"negative zero", "-0.0"},
                      ValueCase{"one and a half", "1.5"}, ValueCase{"huge", "1e300"},
                      ValueCase{"huge negative", "-1e300"},
                      ValueCase{"plain at its widest", "-0.0000036357301172578564"},
                      ValueCase{"exponent from 1e21", "1e21"}, ValueCase{"tiny", "1.5e-7"},
                      ValueCase{"smallest normal", "2.2250738585072014e-308"},
                      ValueCase{"subnormal", "4.9406564584124654e-324"},
                      ValueCase{"empty text", "''"},
                      ValueCase{"quotes and backslash", "'say \"a\\b\"'"},
                      ValueCase{"control bytes", "char(1, 8, 9, 10, 12, 13, 31, 127)"},
                      ValueCase{"markup", "'<b>Tom & Jerry</b>'"},
                      ValueCase{"umlauts and more",
                                "'M\xc3\xbcller Stra\xc3\x9f"
                                "e \xe2\x82\xac \xf0\x9f\x98\x80'"},
                      ValueCase{"line and paragraph separators", "char(8232, 8233)"},
                      ValueCase{"invalid UTF-8 text", "CAST(X'41FF42C3' AS TEXT)"},
                      ValueCase{"surrogate bytes in a text", "CAST(X'EDA080' AS TEXT)"},
                      ValueCase{"BLOB", "X'00FF41223C'"}, ValueCase{"empty BLOB", "X''"}),
    test::NameFromWhat());

// JSON has no form for an infinite number: the export fails and names the
// column, the tie rule compares the copies by the other columns.
TEST_F(DumpValueTest, InfiniteRealFailsTheExportAndIsNoTextForTheTieRule) {
  Store("1e999");
  EXPECT_EQ(ExportedText(db_), "error: hersteller.kommentar: unendliche Zahl hat keine JSON-Form");
  EXPECT_EQ(TieRuleText(), "");
}

}  // namespace
}  // namespace korvane::replication
