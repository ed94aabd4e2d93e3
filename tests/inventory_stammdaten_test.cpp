// The master-data commands (hersteller, lieferant, verkaeufer) from the shell:
// each kind keeps its own table; names may repeat; errors store nothing.
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// Runs the three master-data commands against a fresh store and compares their output with the
// rows in the database. Each word here serves as command word, as table name and as part of the
// expected messages, so one loop or generator can cover the three kinds. Tests of adding find the
// new row through the short id the command printed. Refusals are checked by counting rows
// afterwards. Comment handling is tried on one kind, while the malformed calls are generated for
// each.
const char* const kKinds[] = {"hersteller", "lieferant", "verkaeufer"};

// Has no SetUp, so each test must call InitStore before its first command.
class StammdatenTest : public CliTest {};

// The listings are checked in a second loop, once all three tables are filled. A kind that wrote
// to or read from another's table would then show a wrong count or a foreign name.
TEST_F(StammdatenTest, EachKindAddsToAndListsItsOwnTable) {
  InitStore();
  for (const std::string kind : kKinds) {
    SCOPED_TRACE(kind);
    CliResult r = Run({kind, "add", "Acme " + kind});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string short_id = ShortIdOf(r.out);
    EXPECT_EQ(r.out, kind + " angelegt: Acme " + kind + " (" + short_id + ")\n");
    auto rows = SqlQuery(db(), "SELECT name, kommentar, geloescht_am FROM " + kind +
                                   " WHERE id LIKE '" + short_id + "%'");
    // Compares the whole result, so it also proves that exactly one row matched. The omitted
    // comment is stored as NULL.
    EXPECT_EQ(rows, (std::vector<SqlRow>{{"Acme " + kind, {}, {}}}));
  }
  for (const std::string kind : kKinds) {
    EXPECT_EQ(RowCount(db(), kind), "1");
    const std::string name = "Acme " + kind;
    // The column is as wide as the name plus a gap of two, and the heading "NAME" already fills
    // four of that. For "Acme lieferant" this gives 14 + 2 - 4 = 12 blanks.
    const std::string pad(name.size() + 2 - 4, ' ');
    EXPECT_EQ(Run({kind, "list"}).out, "NAME" + pad + "KOMMENTAR\n" + name + "  -\n");
  }
}

// In stored, {} stands for SQL NULL.
struct CommentCase {
  const char* what;
  std::vector<std::string> words;  // after "hersteller add"
  SqlRow stored;                   // name, kommentar
};

class StammdatenComment : public StammdatenTest,
                          public ::testing::WithParamInterface<CommentCase> {};

TEST_P(StammdatenComment, TakenByPosition) {
  const CommentCase& c = GetParam();
  InitStore();
  std::vector<std::string> args = {"hersteller", "add"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  CliResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string short_id = ShortIdOf(r.out);
  // An empty short id would make the pattern below '%', which matches any row.
  ASSERT_FALSE(short_id.empty()) << r.out;
  auto rows =
      SqlQuery(db(), "SELECT name, kommentar FROM hersteller WHERE id LIKE '" + short_id + "%'");
  EXPECT_EQ(rows, std::vector<SqlRow>{c.stored});
}

// An empty comment becomes NULL, but a single blank is kept as it is. An empty name is accepted,
// and words after the comment are ignored.
INSTANTIATE_TEST_SUITE_P(
    Words, StammdatenComment,
    ::testing::Values(CommentCase{"empty comment", {"Dell", ""}, {"Dell", {}}},
                      CommentCase{"comment and more words",
                                  {"HPE", "Server und Speicher", "ignored", "too"},
                                  {"HPE", "Server und Speicher"}},
                      CommentCase{"empty name, blank comment", {"", " "}, {"", " "}}),
    NameFromWhat());

// Each kind refuses the same three shapes of words.
struct BadInputCase {
  // Owned strings, because the texts are put together at run time from locals that are gone when
  // the test runs.
  std::string what;
  // The table whose row count must stay zero.
  std::string kind;
  std::vector<std::string> args;
  std::string err;
};

// Crosses the three kinds with three shapes, giving nine cases.
std::vector<BadInputCase> BadInputCases() {
  std::vector<BadInputCase> cases;
  for (const std::string kind : kKinds) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> shapes = {
        {{kind}, "usage: " + kind + " <list | add <name> [kommentar]>"},
        {{kind, "add"}, "usage: " + kind + " add <name> [kommentar]"},
        {{kind, "ADD", "x"}, "unbekannt: " + kind + " ADD"},
    };
    for (const auto& [args, err] : shapes) {
      std::string what;
      // Joins the words with single blanks, as in "hersteller ADD x". The kind comes first in
      // each, so no two cases share a name, which gtest requires.
      for (const std::string& word : args) what += (what.empty() ? "" : " ") + word;
      cases.push_back({what, kind, args, err});
    }
  }
  return cases;
}

class StammdatenBadInput : public StammdatenTest,
                           public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(StammdatenBadInput, FailsAndStoresNothing) {
  const BadInputCase& c = GetParam();
  InitStore();
  ExpectRefused(Run(c.args), "fehler: " + c.err + "\n");
  EXPECT_EQ(RowCount(db(), c.kind), "0");
}

INSTANTIATE_TEST_SUITE_P(Args, StammdatenBadInput, ::testing::ValuesIn(BadInputCases()),
                         NameFromWhat());

struct SpellingCase {
  const char* what;
  const char* word;
};

class StammdatenSpelling : public StammdatenTest,
                           public ::testing::WithParamInterface<SpellingCase> {};

// An unknown command word is refused differently from a bad subcommand: exit status 2 and the
// general usage text. The word belongs to no kind, so all three tables are checked for stray rows.
TEST_P(StammdatenSpelling, IsNoCommand) {
  const char* word = GetParam().word;
  InitStore();
  CliResult r = Run({word, "add", "x"});
  EXPECT_EQ(r.status, 2) << word;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("usage:"), std::string::npos);
  for (const char* kind : kKinds) EXPECT_EQ(RowCount(db(), kind), "0");
}

INSTANTIATE_TEST_SUITE_P(OtherSpellingsOfTheKind, StammdatenSpelling,
                         ::testing::Values(SpellingCase{"capitalised", "Hersteller"},
                                           SpellingCase{"plural", "lieferanten"},
                                           SpellingCase{"trailing blank", "verkaeufer "}),
                         NameFromWhat());

TEST_F(StammdatenTest, EmptyListing) {
  InitStore();
  EXPECT_EQ(Run({"lieferant", "list"}).out, "NAME  KOMMENTAR\n(keine)\n");
}

// "Zebra" sorts before "apfel" because capitals have lower byte values than small letters. Both
// "apfel" rows must appear, since names may repeat, and the retired "weg" must not.
TEST_F(StammdatenTest, ListingShowsLiveEntriesInByteOrder) {
  InitStore();
  for (const char* name : {"Ölwerk", "apfel", "Zebra", "apfel", "weg"}) {
    // Only "Zebra" gets a comment. The others pass an empty word, which the listing shows as "-".
    ASSERT_EQ(Run({"verkaeufer", "add", name, name[0] == 'Z' ? "Großhandel" : ""}).status, 0);
  }
  SqlExec(db(), "UPDATE verkaeufer SET geloescht_am='2025-01-01 00:00:00' WHERE name='weg'");
  // Byte order puts an umlaut after z; "Ölwerk" is six characters wide.
  EXPECT_EQ(Run({"verkaeufer", "list"}).out,
            "NAME    KOMMENTAR\n"
            "Zebra   Großhandel\n"
            "apfel   -\n"
            "apfel   -\n"
            "Ölwerk  -\n");
}

}  // namespace
}  // namespace korvane::test
