// Import: the last-write-wins merge rule, how values are bound, documents
// that are accepted or rejected, and failures that roll everything back.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// A complete new hersteller row, merged before a failing one in many cases.
const std::string kNewRow =
    R"({"id": "h9", "name": "neu", "erstellt_am": "2024-01-01 00:00:00",
        "geaendert_am": "2024-01-01 00:00:00"})";

// Fixture for tests that start from a store already holding one hersteller row, h1, and one live
// host, ho1. Many expected counts and errors below rest on these two rows, so a row added in SetUp
// changes them.
class SyncImportTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    // The hersteller values go in by position: id, name, kommentar, erstellt_am, geaendert_am,
    // geloescht_am. The change time of h1, 2024-06-01, decides which dump rows count as newer. The
    // host named web1 is the live one that an incoming ho2 collides with.
    SqlExec(db(), R"sql(
      INSERT INTO hersteller VALUES ('h1', 'alt', 'k', '2024-01-01 00:00:00',
                                     '2024-06-01 00:00:00', NULL);
      INSERT INTO host (id, name, arch, os) VALUES ('ho1', 'web1', 'amd64', 'debian');
    )sql");
  }
  // Gives only standard output and drops the status, so callers use it to compare the whole store
  // before and after a step.
  std::string Export() { return Run({"export"}).out; }
  // Looks a row up by id, deleted or not, as geloescht_am is one of the cells. When there is not
  // exactly one match it gives an empty row, which differs from an expected row of four cells, so
  // the comparison fails without indexing into nothing.
  SqlRow Hersteller(const std::string& id) {
    auto rows = SqlQuery(db(),
                         "SELECT name, kommentar, geaendert_am, geloescht_am FROM hersteller "
                         "WHERE id = '" +
                             id + "'");
    return rows.size() == 1 ? rows[0] : SqlRow{};
  }
};

struct MergeCase {
  const char* what;
  std::string row;  // one hersteller row of the dump
  // Written as "+inserted/~updated"; the test splits it at the slash to build the line the import
  // prints.
  const char* counts;
  const char* id;  // the row looked at afterwards
  // std::nullopt stands for SQL NULL, which is distinct from the empty text some cases expect as
  // change time.
  SqlRow stored;   // its name, kommentar, geaendert_am, geloescht_am
};

// Each row is judged against h1 with name "alt", kommentar "k" and change time 2024-06-01
// 00:00:00. With equal times "neu" beats "alt" at the name, while kommentar "a" loses to "k" once
// the names agree. The deletion case carries the name "aaa", which is smaller than "alt" and would
// lose on the name, so it passes only if the mark is weighed before the other columns.
std::vector<MergeCase> MergeCases() {
  // What h1 holds when the import leaves it alone. It must match the row that KeepsTheLaterCopy
  // inserts, not the one from SyncImportTest, which this suite does not use.
  const SqlRow kUnchanged = {"alt", "k", "2024-06-01 00:00:00", std::nullopt};
  return {
      {"new id; a missing nullable column is NULL",
       R"({"id": "h2", "name": "neu", "erstellt_am": "e", "geaendert_am": "2020-01-01 00:00:00"})",
       "+1/~0",
       "h2",
       {"neu", std::nullopt, "2020-01-01 00:00:00", std::nullopt}},
      {"newer replaces every column and keeps its change time",
       R"({"id": "h1", "name": "neu", "erstellt_am": "e", "geaendert_am": "2024-07-01 00:00:00",
           "geloescht_am": "2024-07-01 00:00:00"})",
       "+0/~1",
       "h1",
       {"neu", std::nullopt, "2024-07-01 00:00:00", "2024-07-01 00:00:00"}},
      {"a longer time with the same beginning is later",
       R"({"id": "h1", "name": "neu", "erstellt_am": "e",
           "geaendert_am": "2024-06-01 00:00:00.5"})",
       "+0/~1",
       "h1",
       {"neu", std::nullopt, "2024-06-01 00:00:00.5", std::nullopt}},
      // Equal change times: the first column (in table order) whose dump
      // text differs decides, the greater text wins, and the change time
      // stays what both copies carry.
      {"equal time: the greater first differing column wins",
       R"({"id": "h1", "name": "neu", "kommentar": "x", "erstellt_am": "e",
           "geaendert_am": "2024-06-01 00:00:00"})",
       "+0/~1",
       "h1",
       {"neu", "x", "2024-06-01 00:00:00", std::nullopt}},
      {"equal time: the smaller first differing column loses",
       R"({"id": "h1", "name": "alt", "kommentar": "a", "erstellt_am": "2024-01-01 00:00:00",
           "geaendert_am": "2024-06-01 00:00:00"})",
       "+0/~0", "h1", kUnchanged},
      {"equal time: null beats a text, as n sorts after the quote",
       R"({"id": "h1", "name": "alt", "kommentar": null, "erstellt_am": "2024-01-01 00:00:00",
           "geaendert_am": "2024-06-01 00:00:00"})",
       "+0/~1",
       "h1",
       {"alt", std::nullopt, "2024-06-01 00:00:00", std::nullopt}},
      {"equal time: the deletion mark wins over greater columns",
       R"({"id": "h1", "name": "aaa", "erstellt_am": "2024-01-01 00:00:00",
           "geaendert_am": "2024-06-01 00:00:00", "geloescht_am": "2024-06-01 00:00:00"})",
       "+0/~1",
       "h1",
       {"aaa", std::nullopt, "2024-06-01 00:00:00", "2024-06-01 00:00:00"}},
      {"equal time and equal columns leave the row",
       R"({"id": "h1", "name": "alt", "kommentar": "k", "erstellt_am": "2024-01-01 00:00:00",
           "geaendert_am": "2024-06-01 00:00:00"})",
       "+0/~0", "h1", kUnchanged},
      {"older leaves the row",
       R"({"id": "h1", "name": "neu", "erstellt_am": "e", "geaendert_am": "2024-05-31 23:59:59"})",
       "+0/~0", "h1", kUnchanged},
      {"missing geaendert_am never updates", R"({"id": "h1", "name": "neu", "erstellt_am": "e"})",
       "+0/~0", "h1", kUnchanged},
      {"numeric geaendert_am never updates",
       R"({"id": "h1", "name": "neu", "erstellt_am": "e", "geaendert_am": 20991231})", "+0/~0",
       "h1", kUnchanged},
      {"numeric geaendert_am of a new id is stored as the empty time",
       R"({"id": "h3", "name": "n", "erstellt_am": "e", "geaendert_am": 20250101})",
       "+1/~0",
       "h3",
       {"n", std::nullopt, "", std::nullopt}},
      {"the empty time of a new id is stored",
       R"({"id": "h3", "name": "n", "erstellt_am": "e", "geaendert_am": ""})",
       "+1/~0",
       "h3",
       {"n", std::nullopt, "", std::nullopt}},
      {"the empty time never updates",
       R"({"id": "h1", "name": "neu", "erstellt_am": "e", "geaendert_am": ""})", "+0/~0", "h1",
       kUnchanged},
      {"unknown members are skipped, names match exactly",
       R"({"id": "h2", "ID": "zz", "Name": "x", "farbe": {"a": [1, {"b": null}]}, "name": "n",
           "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"})",
       "+1/~0",
       "h2",
       {"n", std::nullopt, "2024-01-01 00:00:00", std::nullopt}},
      {"the last of two equal members counts",
       R"({"id": "h2", "name": "a", "name": "b", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"})",
       "+1/~0",
       "h2",
       {"b", std::nullopt, "2024-01-01 00:00:00", std::nullopt}},
      {"an older row is not written, so its list value does no harm",
       R"({"id": "h1", "name": [1], "geaendert_am": "2000-01-01 00:00:00"})", "+0/~0", "h1",
       kUnchanged},
  };
}

// Each case merges one row into a store of its own that holds h1.
class SyncImportMergeRule : public ::testing::TestWithParam<MergeCase> {};

// Runs init, seeds h1, imports the one row of the case and then checks both the printed counts and
// the stored cells. The two checks complement each other: a wrong count with a right row, or the
// reverse, still fails.
TEST_P(SyncImportMergeRule, KeepsTheLaterCopy) {
  const MergeCase& c = GetParam();
  TempDir dir;
  // The fields are working directory, standard input and environment. The commands find the store
  // as korvane.db in that directory, and the same options serve init first and the import
  // afterwards, once input is filled in.
  RunOptions options{dir.path(), "", {}};
  ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  const std::string store = dir / "korvane.db";
  SqlExec(store,
          "INSERT INTO hersteller VALUES ('h1', 'alt', 'k', '2024-01-01 00:00:00',"
          " '2024-06-01 00:00:00', NULL)");
  options.input = DumpText("\"hersteller\": [" + c.row + "]");
  CliResult r = RunKorvane({"import"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // For "+0/~1" the part before the slash is "+0" and the part after it "~1", which gives "import:
  // +0 eingefuegt, ~1 aktualisiert".
  std::string counts(c.counts);
  EXPECT_EQ(r.out, "import: " + counts.substr(0, counts.find('/')) + " eingefuegt, " +
                       counts.substr(counts.find('/') + 1) + " aktualisiert\n");
  auto rows = SqlQuery(store,
                       "SELECT name, kommentar, geaendert_am, geloescht_am FROM hersteller"
                       " WHERE id = '" +
                           std::string(c.id) + "'");
  // Comparing the whole result, not its first row, also proves that exactly one row has this id.
  EXPECT_EQ(rows, std::vector<SqlRow>{c.stored});
}

INSTANTIATE_TEST_SUITE_P(Rows, SyncImportMergeRule, ::testing::ValuesIn(MergeCases()),
                         NameFromWhat());

// A dump may carry a value for daten, but the merge neither stores nor clears it. Row l1 is
// updated, as 2025 is later than its 2024, and keeps its bytes 0102; row l2 is inserted and gets
// NULL in place of "xyz".
TEST_F(SyncImportTest, DatenNeverTravels) {
  SqlExec(db(), R"sql(
    INSERT INTO artikel (id, dienst, version, art) VALUES ('a', 'd', '1', 'x');
    INSERT INTO lager (id, artikel_id, speicher_art, daten, hash, erfasst_am, geaendert_am)
      VALUES ('l1', 'a', 's', X'0102', 'h', 'e', '2024-01-01 00:00:00');
  )sql");
  // The members both rows share, without braces, so that each row can put its own id in front.
  const std::string fields =
      R"("artikel_id": "a", "speicher_art": "s", "hash": "h", "erfasst_am": "e",
         "geaendert_am": "2025-01-01 00:00:00", "daten": "xyz")";
  CliResult r = Run({"import"}, DumpText(R"("lager": [{"id": "l1", )" + fields + R"(},
                                                  {"id": "l2", )" +
                                         fields + "}]"));
  EXPECT_EQ(r.out, "import: +1 eingefuegt, ~1 aktualisiert\n") << r.err;
  // hex() gives an empty text for NULL as well as for an empty BLOB, so typeof is what shows that
  // l2 holds NULL.
  EXPECT_EQ(SqlQuery(db(),
                     "SELECT id, typeof(daten), hex(daten), geaendert_am FROM lager"
                     " ORDER BY id"),
            (std::vector<SqlRow>{{"l1", "blob", "0102", "2025-01-01 00:00:00"},
                                 {"l2", "null", "", "2025-01-01 00:00:00"}}));
}

// Integers written without fraction or exponent stay exact up to 64 bits;
// every other number is a real, which INTEGER affinity may still make an
// integer; numbers in TEXT columns become their text.
struct NumberCase {
  const char* what;
  // Pasted into the dump as it stands, so a text value has to bring its own quotes.
  const char* json;
  const char* type;
  // The stored value as SQLite writes it out as text. The integer 9223372036854775808 is one more
  // than the largest signed 64-bit integer, so it is kept as a real and shows only 15 digits.
  const char* stored;
};

// The position in this list is the number in the row id: entry 0 is row l0, and so on.
// InTextColumnsBecomeTheirText reads l0 by name, so the integer beyond 2^53 has to stay first.
const std::vector<NumberCase> kNumbers = {
    {"integer beyond 2^53", "9007199254740993", "integer", "9007199254740993"},
    {"smallest 64-bit integer", "-9223372036854775808", "integer", "-9223372036854775808"},
    {"integer beyond 64 bits", "9223372036854775808", "real", "9.22337203685478e+18"},
    {"fraction", "1.5", "real", "1.5"},
    {"whole fraction", "3.0", "integer", "3"},
    {"exponent", "1e2", "integer", "100"},
    {"true", "true", "integer", "1"},
    {"numeric text", "\"12\"", "integer", "12"},
};

// One dump holds every number: row l<i> has kNumbers[i] in its INTEGER column
// groesse and its TEXT column verweis.
class SyncImportNumbers : public SyncImportTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp would only return from that function; the macro makes it
    // end this one too, so nothing is imported into a store that was not set up.
    ASSERT_NO_FATAL_FAILURE(SyncImportTest::SetUp());
    std::string rows;
    for (size_t i = 0; i < kNumbers.size(); ++i) {
      // One number is written twice, as verweis and as groesse, so a single import shows how the
      // same JSON value ends up in a TEXT and in an INTEGER column.
      rows += std::string(i ? "," : "") + R"({"id": "l)" + std::to_string(i) +
              R"(", "artikel_id": "a", "speicher_art": "s", "hash": "h", "erfasst_am": "e",
                "geaendert_am": "2024-01-01 00:00:00", "verweis": )" +
              kNumbers[i].json + ", \"groesse\": " + kNumbers[i].json + "}";
    }
    // The artikel that the lager rows refer to travels in the same dump. Its version is the bare
    // number 1 for a TEXT column, which is checked later as "1".
    dump_ = DumpText(R"("artikel": [{"id": "a", "dienst": "d", "version": 1,
      "art": "x", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"}], "lager": [)" +
                     rows + "]");
    CliResult r = Run({"import"}, dump_);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The dump as it was sent, with spellings such as 1e2 and 3.0 that the store's own export would
  // not repeat. SameDumpAgainChangesNothing imports it again.
  std::string dump_;
};

// The parameter is the index and not the case itself, since the index also names the row to look
// at. SetUp runs for each number, so each test imports the whole dump into a fresh store.
class SyncImportNumber : public SyncImportNumbers, public ::testing::WithParamInterface<size_t> {};

// Integers written without fraction or exponent stay exact up to 64 bits;
// every other number is a real, which INTEGER affinity may still make an
// integer; numbers in TEXT columns become their text.
TEST_P(SyncImportNumber, IsBoundExactly) {
  const size_t i = GetParam();
  const std::string where = " FROM lager WHERE id = 'l" + std::to_string(i) + "'";
  // The type is asked for separately because SqlValue hands back text, in which an integer 3 and a
  // text "3" look the same.
  EXPECT_EQ(SqlValue(db(), "SELECT typeof(groesse)" + where), kNumbers[i].type);
  EXPECT_EQ(SqlValue(db(), "SELECT groesse" + where), kNumbers[i].stored);
  EXPECT_EQ(SqlValue(db(), "SELECT typeof(verweis)" + where), "text");
}

INSTANTIATE_TEST_SUITE_P(Numbers, SyncImportNumber, ::testing::Range<size_t>(0, kNumbers.size()),
                         [](const auto& info) { return CaseName(kNumbers[info.param].what); });

// Row l0 holds 2^53 + 1, which a double cannot represent: passed through one it would come out as
// 9007199254740992. The digits therefore have to reach the TEXT column without that detour.
TEST_F(SyncImportNumbers, InTextColumnsBecomeTheirText) {
  EXPECT_EQ(SqlValue(db(), "SELECT verweis FROM lager WHERE id = 'l0'"), "9007199254740993");
  EXPECT_EQ(SqlValue(db(), "SELECT version FROM artikel"), "1");
}

// The rows of the dump, with their change times, are what the store holds
// once each value has its column's type: importing the dump again, or its
// rows beside a store that exported them, changes nothing.
TEST_F(SyncImportNumbers, SameDumpAgainChangesNothing) {
  // On a repeated import the change times are equal, so the tie rule compares column texts. A dump
  // value 1e2 set against the stored 100 would differ there and could count as an update, unless
  // it is first converted to the column's type. The second round shows that the first left nothing
  // behind.
  const std::string stored = Run({"export"}).out;
  for (int round = 0; round < 2; ++round) {
    CliResult r = Run({"import"}, dump_);
    EXPECT_EQ(r.out, "import: +0 eingefuegt, ~0 aktualisiert\n") << r.err;
    EXPECT_EQ(Run({"export"}).out, stored);
  }
}

struct FailCase {
  const char* what;
  // The complete standard input, not just a row, as some cases are not valid JSON or not a dump at
  // all.
  std::string input;
  std::string error;  // the whole standard error
};

// Cases that fail during the merge put kNewRow first: h9 would be inserted before the bad row is
// met, so an unchanged store proves the rollback. Byte numbers count from 0 and include the text
// DumpText puts in front, so changing that helper moves them. The truncated document is cut right
// behind the key "name", so the missing colon is reported at byte 60, the end of the input. A
// missing erstellt_am fails although the column has a default, as the merge stores NULL for it.
std::vector<FailCase> FailCases() {
  return {
      {"row without id", DumpText("\"hersteller\": [" + kNewRow + R"(, {"name": "x"}])"),
       "fehler: hersteller: datensatz ohne id\n"},
      {"empty id", DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": ""}])"),
       "fehler: hersteller: datensatz ohne id\n"},
      {"numeric id", DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": 7}])"),
       "fehler: hersteller: datensatz ohne id\n"},
      {"null row", DumpText("\"hersteller\": [" + kNewRow + ", null]"),
       "fehler: hersteller: datensatz ohne id\n"},
      {"missing NOT NULL column with a default",
       DumpText("\"hersteller\": [" + kNewRow +
                R"(, {"id": "h8", "name": "x", "geaendert_am": "2024-01-01 00:00:00"}])"),
       "fehler: hersteller: constraint failed: NOT NULL constraint failed: hersteller.erstellt_am "
       "(1299)\n"},
      {"missing parent row",
       DumpText("\"hersteller\": [" + kNewRow + R"(], "artikel": [{"id": "a1", "dienst": "d",
            "version": "1", "art": "x", "hersteller_id": "fehlt", "erstellt_am": "e",
            "geaendert_am": "2024-01-01 00:00:00"}])"),
       "fehler: artikel: constraint failed: FOREIGN KEY constraint failed (787)\n"},
      {"second live host of a name",
       DumpText("\"hersteller\": [" + kNewRow + R"(], "host": [{"id": "ho2", "name": "web1",
            "arch": "amd64", "os": "x", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"}])"),
       "fehler: host: \"web1\" ist zweimal lebend: ho1 (hier) und ho2 (eingehend); einen "
       "stilllegen (korvane host rm ...) und erneut synchronisieren\n"},
      {"change time that is no time, in a row that would not update",
       DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": "h1", "name": "x", "erstellt_am": "e",
            "geaendert_am": "gestern"}])"),
       "fehler: hersteller: datensatz \"h1\": geaendert_am \"gestern\" ist keine Zeit "
       "(YYYY-MM-DD HH:MM:SS)\n"},
      {"change time with a separator other than a blank, in a new row",
       DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": "h\n8", "name": "x", "erstellt_am": "e",
            "geaendert_am": "2024-01-01T00:00:00"}])"),
       "fehler: hersteller: datensatz \"h\\n8\": geaendert_am \"2024-01-01T00:00:00\" ist keine "
       "Zeit (YYYY-MM-DD HH:MM:SS)\n"},
      {"list value in an inserted row",
       DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": "h8", "name": "x", "kommentar": [1],
            "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"}])"),
       "fehler: hersteller: Spalte \"kommentar\": Liste kann nicht gespeichert werden\n"},
      {"object value in an updating row",
       DumpText("\"hersteller\": [" + kNewRow + R"(, {"id": "h1", "name": {"a": 1},
            "geaendert_am": "2099-01-01 00:00:00"}])"),
       "fehler: hersteller: Spalte \"name\": Objekt kann nicht gespeichert werden\n"},
      // Nothing below opens a transaction: the dump is refused while read.
      {"empty input", "", "fehler: JSON ungueltig: leere Eingabe (Byte 0)\n"},
      {"truncated document", DumpText("\"hersteller\": [" + kNewRow).substr(0, 60),
       "fehler: JSON ungueltig: Objekt: Doppelpunkt fehlt (Byte 60)\n"},
      {"version as text", R"({"version": "1"})",
       "fehler: JSON ungueltig: \"version\": Ganzzahl erwartet, Text gefunden\n"},
      {"version with a fraction", R"({"version": 1.0})",
       "fehler: JSON ungueltig: \"version\": Ganzzahl erwartet, Zahl gefunden\n"},
      {"version beyond 64 bits", R"({"version": 9223372036854775808})",
       "fehler: JSON ungueltig: \"version\": Ganzzahl erwartet, Zahl gefunden\n"},
      {"document a list", "[]", "fehler: JSON ungueltig: Dump: Objekt erwartet, Liste gefunden\n"},
      {"tables a list", R"({"tables": []})",
       "fehler: JSON ungueltig: \"tables\": Objekt erwartet, Liste gefunden\n"},
      {"a later table an object", DumpText("\"hersteller\": [" + kNewRow + "], \"host\": {}"),
       "fehler: JSON ungueltig: \"tables\".\"host\": Liste erwartet, Objekt gefunden\n"},
      {"a row a number", DumpText("\"hersteller\": [" + kNewRow + ", 5]"),
       "fehler: JSON ungueltig: \"tables\".\"hersteller\"[1]: Objekt erwartet, Zahl gefunden\n"},
      {"number too large for a double", DumpText(R"("hersteller": [{"groesse": 1e400}])"),
       "fehler: JSON ungueltig: Zahl zu gross (Byte 53)\n"},
      {"a syntax fault after a type fault wins", R"({"version": "1", })",
       "fehler: JSON ungueltig: Objekt: Schluessel fehlt (Byte 17)\n"},
  };
}

class SyncImportFailure : public SyncImportTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SyncImportFailure, RollsEverythingBack) {
  const FailCase& c = GetParam();
  // Taken before the import runs, so that the store can be compared with its own earlier dump and
  // not with a fixed text.
  const std::string before = Export();
  ExpectRefusedAndUnchanged(Run({"import"}, c.input), c.error, dir_.path(), before);
}

INSTANTIATE_TEST_SUITE_P(Dumps, SyncImportFailure, ::testing::ValuesIn(FailCases()),
                         NameFromWhat());

struct AcceptedCase {
  const char* what;
  std::string input;
  // The end of the printed line word for word, unlike the short form in MergeCase.
  std::string counts;
};

// These documents end with status 0 even if they bring nothing. In the mixed-case one,
// "Hersteller": [5] would be refused as a row that is a number if table names ignored case, so its
// acceptance shows that the member is skipped. VERSION is read as the version, and the integer 7
// is accepted.
std::vector<AcceptedCase> AcceptedCases() {
  return {
      {"null", "null", "+0 eingefuegt, ~0 aktualisiert"},
      {"empty object", "{}", "+0 eingefuegt, ~0 aktualisiert"},
      {"null members", R"({"version": null, "tables": null})", "+0 eingefuegt, ~0 aktualisiert"},
      {"null table", DumpText(R"("hersteller": null)"), "+0 eingefuegt, ~0 aktualisiert"},
      // Top-level names ignore letter case; table names do not, and other
      // members are skipped whatever they hold.
      {"names in other case and unknown members",
       R"({"VERSION": 7, "extra": {"version": "x"}, "Tables": {"Hersteller": [5],
          "fremd": {"a": 1}, "hersteller": [)" +
           kNewRow + "]}}",
       "+1 eingefuegt, ~0 aktualisiert"},
      // Only the first value of the stream is read.
      {"text after the value",
       DumpText("\"hersteller\": [" + kNewRow + "]") + " Rest {[ der nicht gelesen wird",
       "+1 eingefuegt, ~0 aktualisiert"},
  };
}

class SyncImportAccepted : public SyncImportTest,
                           public ::testing::WithParamInterface<AcceptedCase> {};

// Checks the counts for each document, and the stored row only where one is expected, since the
// others bring none.
TEST_P(SyncImportAccepted, Merges) {
  const AcceptedCase& c = GetParam();
  SqlExec(db(), "DELETE FROM hersteller WHERE id = 'h9'");
  CliResult r = Run({"import"}, c.input);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "import: " + c.counts + "\n");
  // A document that brings the new row stores it whole.
  if (c.counts.starts_with("+1 ")) {
    // kNewRow has no kommentar and no geloescht_am, so both are expected as NULL.
    EXPECT_EQ(Hersteller("h9"), (SqlRow{"neu", std::nullopt, "2024-01-01 00:00:00", std::nullopt}));
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, SyncImportAccepted, ::testing::ValuesIn(AcceptedCases()),
                         NameFromWhat());

// An id twice in one table of a dump is refused, whether the table starts
// empty (lieferant) or not (hersteller) and whether the copies are in a row
// or apart: which copy a merge kept would depend on their order.
TEST_F(SyncImportTest, SameIdTwiceInOneDump) {
  // The second d1 is newer than the first, whereas below the second d3 is older than its first
  // copy. A merge that simply let the later time win would accept both dumps, so neither order of
  // times may hide the duplicate.
  const std::string rows = R"([
      {"id": "d1", "name": "erst", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"},
      {"id": "d2", "name": "erst", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"},
      {"id": "d1", "name": "spaeter", "erstellt_am": "e", "geaendert_am": "2024-02-01 00:00:00"}])";
  const std::string adjacent = R"([
      {"id": "d3", "name": "a", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"},
      {"id": "d3", "name": "b", "erstellt_am": "e", "geaendert_am": "2023-01-01 00:00:00"}])";
  const std::string before = Export();
  ExpectRefused(Run({"import"}, DumpText("\"lieferant\": " + rows)),
                "fehler: lieferant: datensatz \"d1\" zweimal im Dump\n");
  ExpectRefused(Run({"import"}, DumpText("\"hersteller\": " + adjacent)),
                "fehler: hersteller: datensatz \"d3\" zweimal im Dump\n");
  // One comparison after both imports is enough, as a row left by either of them would show in the
  // dump.
  EXPECT_EQ(Export(), before);
}

// Thousands of rows and a text larger than the read buffer, fed through a
// pipe: every byte arrives, and the store's own dump merges as +0/~0.
TEST_F(SyncImportTest, LargeDumpThroughThePipe) {
  // Rows x00001 to x05000, where each third one has the kommentar 'Größe' and the rest NULL. The
  // printf repeats x 150,000 times and replace turns each into the four UTF-8 bytes of 'äö', so
  // x00042 holds a text of 600,000 bytes.
  SqlExec(db(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
    INSERT INTO hersteller (id, name, kommentar)
      SELECT printf('x%05d', i), 'Hersteller ' || i, CASE WHEN i % 3 = 0 THEN 'Größe' END FROM n;
    UPDATE hersteller SET kommentar = replace(printf('%.150000c', 'x'), 'x', 'äö')
      WHERE id = 'x00042';
  )sql");
  const std::string dump = Export();
  // Guards the test itself: with a small dump the import below would pass without putting any load
  // on the pipe.
  ASSERT_GT(dump.size(), 1000000u);

  TempDir other;
  // No init runs in this directory, so the import also has to create the store it fills.
  RunOptions options{other.path(), dump, {}};
  CliResult r = RunKorvane({"import"}, options);
  // 5002 is the 5000 generated rows plus h1 and ho1 from SetUp; a new seed row there changes this
  // number.
  EXPECT_EQ(r.out, "import: +5002 eingefuegt, ~0 aktualisiert\n") << r.err;
  options.input.clear();
  EXPECT_EQ(RunKorvane({"export"}, options).out, dump);

  // Back in the first store, each row meets itself with the same change time and the same columns,
  // so the tie rule must not count an update.
  EXPECT_EQ(Run({"import"}, dump).out, "import: +0 eingefuegt, ~0 aktualisiert\n");
}

// Texts and white space that cross the edges of the 64 KiB read buffer, with
// the edges falling at every kind of place in the texts (plain bytes, an
// escape, an umlaut): each text arrives as it was.
TEST_F(SyncImportTest, TextsAndSpaceAcrossTheReadBuffer) {
  const std::string json_piece = R"(Zeile \"zwei\"\\\n\u00e4ö\t)";
  const std::string raw_piece = "Zeile \"zwei\"\\\n\xc3\xa4\xc3\xb6\t";
  std::string json_text, raw_text;
  for (int i = 0; i < 8000; ++i) {
    json_text += json_piece;
    raw_text += raw_piece;
  }
  std::string rows;
  for (int shift = 0; shift < 7; ++shift) {
    if (shift > 0) rows += ',';
    // The first row follows 70,000 blanks, more than the 65,536 bytes of the buffer, so white
    // space alone crosses an edge. The other rows follow 9001 to 9006 blanks; the changing number
    // shifts where in a piece the next edges fall.
    rows += std::string(shift == 0 ? 70000 : 9000 + shift, ' ');
    rows += R"({"id": "big)" + std::to_string(shift) + R"(", "name": "n", "kommentar": ")" +
            json_text + R"(", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"})";
  }
  CliResult r = Run({"import"}, DumpText("\"hersteller\": [" + rows + "]"));
  EXPECT_EQ(r.out, "import: +7 eingefuegt, ~0 aktualisiert\n") << r.err;
  for (int shift = 0; shift < 7; ++shift) {
    const std::string id = "big" + std::to_string(shift);
    // Compared inside EXPECT_TRUE so that a failure names the row and does not print two texts of
    // 152,000 bytes.
    EXPECT_TRUE(SqlValue(db(), "SELECT kommentar FROM hersteller WHERE id = '" + id + "'") ==
                raw_text)
        << id;
  }
}

}  // namespace
}  // namespace korvane::test
