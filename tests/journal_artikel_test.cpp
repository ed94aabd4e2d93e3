// Operations that name what they changed: the input keys von_artikel and
// nach_artikel, and per line item artikel and aktion, resolved among live
// rows like the host and the seller; refused names store nothing; an input
// without them books and shows exactly as before.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// Host web-01; articles a1 openssl 3.0.2, a2 openssl 3.0.13, b1 nginx 1.26
// retired; actions d1 "apt upgrade", d2 "ansible" retired.
const std::string kBase = R"sql(
INSERT INTO host (id,name,arch,os) VALUES ('h1','web-01','amd64','debian');
INSERT INTO artikel (id,dienst,version,art,geloescht_am) VALUES
  ('a1000000000000000000000000000000','openssl','3.0.2','paket',NULL),
  ('a2000000000000000000000000000000','openssl','3.0.13','paket',NULL),
  ('b1000000000000000000000000000000','nginx','1.26','paket','2025-01-01 00:00:00');
INSERT INTO deploy (id,aktion,geloescht_am) VALUES
  ('d1000000000000000000000000000000','apt upgrade',NULL),
  ('d2000000000000000000000000000000','ansible','2025-01-01 00:00:00');
)sql";

// Members without the braces, so that Doc can append more of them.
const std::string kHead = R"("typ":"update","dienst":"openssl","admin":"jo")";
// rest brings its own leading comma, as kHead ends without one; members in it may come in any
// order.
std::string Doc(const std::string& rest) { return "{" + kHead + rest + "}"; }
// Also without braces, so that a case can add artikel and aktion before it closes the item.
const std::string kItem = R"("art":"dienstleistung","inhalt":"apt upgrade openssl")";

// The names as the store holds them: the operation's articles, then each
// item's number, article and action.
const std::string kNamesQuery =
    "SELECT 'v', von_artikel_id, nach_artikel_id FROM vorgang UNION ALL"
    " SELECT reihenfolge, artikel_id, aktion_id FROM vorgang_position ORDER BY 1";

// Each test gets a fresh store. The rows go in by SQL after InitStore, which gives them fixed ids
// that the cases can name.
class VorgangArtikelTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    SqlExec(db(), kBase);
  }
};

struct NamedCase {
  const char* what;
  std::string input;
  std::string names;  // SqlText of kNamesQuery
};

class VorgangArtikelNamed : public VorgangArtikelTest,
                            public ::testing::WithParamInterface<NamedCase> {};

TEST_P(VorgangArtikelNamed, StoresTheIdsOfTheLiveRows) {
  const NamedCase& c = GetParam();
  CliResult r = Run({"vorgang", "add"}, c.input);
  // Asserted before the rows are compared, since a refused input would leave none.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // SQLite sorts numbers before text, so the item rows come first and the "v" row last, although
  // the query selects that one first. A booking without items gives the "v" row alone.
  EXPECT_EQ(SqlText(db(), kNamesQuery), c.names);
}

// In the third case item 1 names both, item 2 nothing and item 3 only the action: the rows hold a2
// and d1, then two NULLs, then NULL and d1, so a name stays with its own item. "A2" finds the id
// that starts with a2, whatever the letter case. An empty string ends as NULL like a JSON null and
// is not looked up as a name or prefix.
INSTANTIATE_TEST_SUITE_P(
    Inputs, VorgangArtikelNamed,
    ::testing::Values(
        NamedCase{"before and after by service and version",
                  Doc(R"(,"von_artikel":"openssl 3.0.2","nach_artikel":"openssl 3.0.13")"),
                  "v|" + Id("a1") + "|" + Id("a2") + "|\n"},
        NamedCase{"after by an id prefix in capitals", Doc(R"(,"nach_artikel":"A2")"),
                  "v|NULL|" + Id("a2") + "|\n"},
        NamedCase{"items name an article and an action",
                  Doc(R"(,"positionen":[{)" + kItem +
                      R"(,"artikel":"openssl 3.0.13","aktion":"apt upgrade"},{)" + kItem +
                      R"(},{)" + kItem + R"(,"aktion":"apt upgrade"}])"),
                  "1|" + Id("a2") + "|" + Id("d1") + "|\n2|NULL|NULL|\n3|NULL|" + Id("d1") +
                      "|\nv|NULL|NULL|\n"},
        NamedCase{"keys in other letter case",
                  Doc(R"(,"NACH_ARTIKEL":"openssl 3.0.13","positionen":[{)" + kItem +
                      R"(,"Artikel":"a1","AKTION":"apt upgrade"}])"),
                  "1|" + Id("a1") + "|" + Id("d1") + "|\nv|NULL|" + Id("a2") + "|\n"},
        NamedCase{"empty and null values name nothing",
                  Doc(R"(,"von_artikel":"","nach_artikel":null,"positionen":[{)" + kItem +
                      R"(,"artikel":"","aktion":null}])"),
                  "1|NULL|NULL|\nv|NULL|NULL|\n"}),
    NameFromWhat());

// message is the text between "fehler: " and the final newline; the test adds both.
struct RefusedCase {
  const char* what;
  std::string input;
  std::string message;
};

class VorgangArtikelRefused : public VorgangArtikelTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(VorgangArtikelRefused, StoresNothing) {
  const RefusedCase& c = GetParam();
  ExpectRefused(Run({"vorgang", "add"}, c.input), "fehler: " + c.message + "\n");
  // Both tables are counted because a failure can come late: where the second item names an
  // unknown article, the first item is good, yet neither it nor the operation may stay.
  EXPECT_EQ(RowCount(db(), "vorgang"), "0");
  EXPECT_EQ(RowCount(db(), "vorgang_position"), "0");
}

// Several inputs hold two faults and pin down which is reported: von_artikel before nach_artikel
// even when the input gives them the other way round, the host before the articles, and a wrong
// typ before a name is looked up. "a" fits both a1 and a2, hence two hits. The rows b1 and d2
// exist but are retired, so they count as not found. Item numbers in the messages start at 1.
INSTANTIATE_TEST_SUITE_P(
    Inputs, VorgangArtikelRefused,
    ::testing::Values(
        RefusedCase{"unknown article after", Doc(R"(,"nach_artikel":"openssl 9")"),
                    "artikel \"openssl 9\" nicht gefunden"},
        RefusedCase{"retired article before", Doc(R"(,"von_artikel":"nginx 1.26")"),
                    "artikel \"nginx 1.26\" nicht gefunden"},
        RefusedCase{"ambiguous id prefix", Doc(R"(,"von_artikel":"a")"),
                    "artikel \"a\" mehrdeutig: 2 Treffer"},
        RefusedCase{"the article before is looked up before the one after",
                    Doc(R"(,"nach_artikel":"x 2","von_artikel":"x 1")"),
                    "artikel \"x 1\" nicht gefunden"},
        RefusedCase{"the host is looked up first", Doc(R"(,"nach_artikel":"x 2","host":"web-99")"),
                    "host \"web-99\" nicht gefunden"},
        RefusedCase{"unknown article of the second item",
                    Doc(R"(,"positionen":[{)" + kItem + R"(,"artikel":"openssl 3.0.2"},{)" + kItem +
                        R"(,"artikel":"openssl 3.1"}])"),
                    "position 2: artikel \"openssl 3.1\" nicht gefunden"},
        RefusedCase{"retired action of an item",
                    Doc(R"(,"positionen":[{)" + kItem + R"(,"aktion":"ansible"}])"),
                    "position 1: deploy \"ansible\" nicht gefunden"},
        RefusedCase{"the checks of the input come first",
                    R"({"typ":"Update","dienst":"d","admin":"a","nach_artikel":"x 1"})",
                    "ungueltiger typ \"Update\" (install|update|reconfig|rechnung)"},
        RefusedCase{"a number as article", Doc(R"(,"von_artikel":1)"),
                    "JSON ungueltig: \"von_artikel\": Text erwartet, Zahl gefunden"},
        RefusedCase{"an object as action", Doc(R"(,"positionen":[{)" + kItem + R"(,"aktion":{}}])"),
                    "JSON ungueltig: position 1: \"aktion\": Text erwartet, Objekt gefunden"}),
    NameFromWhat());

// The id and creation time to the minute of the operation booked last.
struct Booked {
  // wann holds 16 characters, such as 2025-01-01 00:00 out of 2025-01-01 00:00:00, the form in
  // which show prints the time.
  std::string id, wann;
};

class VorgangArtikelShow : public VorgangArtikelTest {
 protected:
  Booked Book(const std::string& input) {
    CliResult r = Run({"vorgang", "add"}, input);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string kBooked = "Vorgang gebucht: ";
    EXPECT_TRUE(r.out.starts_with(kBooked)) << r.out;
    // The 12 characters after the text are the start of the id. They serve as a prefix to fetch
    // the whole id, which the expected output of show contains.
    const std::string id = r.out.substr(kBooked.size(), 12);
    auto row = SqlQuery(
        db(), "SELECT id, substr(erstellt_am,1,16) FROM vorgang WHERE id LIKE '" + id + "%'");
    // No hit or several give an empty Booked before row[0] is touched. The next line dereferences
    // both cells, so neither may be NULL.
    if (row.size() != 1) return {};
    return {*row[0][0], *row[0][1]};
  }
  std::string Show(const std::string& id, bool json = false) {
    std::vector<std::string> args = {"vorgang", "show", id};
    if (json) args.push_back("--json");
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

// An input without the new keys, or with them empty, stores the rows it
// always stored and shows exactly the lines it always showed: no line and
// no JSON member of articles or actions.
TEST_F(VorgangArtikelShow, WithoutTheKeysAsBefore) {
  // Must end with the two characters that close the item and the list: the second booking cuts
  // them off to add members to the same item.
  const std::string plain = R"("host":"web-01","status":"erfolg","positionen":[{)" + kItem +
                            R"(,"status":"ok","hash":"0123456789abcdef"}])";
  const Booked without = Book(Doc("," + plain));
  // The same input with the four keys present but empty. artikel and aktion go into the existing
  // item, after which the item and the list are closed again.
  const Booked empty =
      Book(Doc(R"(,"von_artikel":"","nach_artikel":"",)" + plain.substr(0, plain.size() - 2) +
               R"(,"artikel":"","aktion":""}])"));
  // Both queries end inside an open quote; the loop adds the id and the closing quote. The
  // operation's own id and creation time are not selected, because they may differ between the two
  // bookings.
  const std::string columns =
      "SELECT typ, dienst, admin, von_artikel_id, nach_artikel_id, status, verkaeufer_id, host_id,"
      " geloescht_am FROM vorgang WHERE id = '";
  const std::string items =
      "SELECT reihenfolge, art, artikel_id, inhalt, bedingung, status, ergebnis, hash, aktion_id,"
      " geloescht_am FROM vorgang_position WHERE vorgang_id = '";
  // One set of expected rows and lines serves both bookings, which proves that empty keys act like
  // absent ones.
  for (const Booked& b : {without, empty}) {
    SCOPED_TRACE(b.id);
    EXPECT_EQ(SqlText(db(), columns + b.id + "'"),
              "update|openssl|jo|NULL|NULL|erfolg|NULL|h1|NULL|\n");
    EXPECT_EQ(
        SqlText(db(), items + b.id + "'"),
        "1|dienstleistung|NULL|apt upgrade openssl|NULL|ok|NULL|0123456789abcdef|NULL|NULL|\n");
    // The hash is stored whole, but the listing shows its first eight characters and an ellipsis.
    EXPECT_EQ(Show(b.id),
              "Vorgang " + b.id + "\n  update / openssl  auf web-01  von -  -> erfolg  (" + b.wann +
                  ")\n"
                  "  #  ART             STATUS  INHALT\n"
                  "  1  dienstleistung  ok      apt upgrade openssl  [01234567\u2026]\n");
    const std::string json = Show(b.id, true);
    // The closing quote belongs to the search text: without it, "von_artikel" would also be found
    // in "von_artikel_id", which stays in the output as null.
    for (const char* member :
         {"\"von_artikel\"", "\"nach_artikel\"", "\"artikel\"", "\"aktion\""}) {
      EXPECT_EQ(json.find(member), std::string::npos) << member << json;
    }
    EXPECT_NE(json.find("\"von_artikel_id\": null"), std::string::npos) << json;
  }
}

TEST_F(VorgangArtikelShow, AddedLinesOnlyForWhatIsNamed) {
  // The first item names nothing, so the lower table has a row for item 2 alone, under the number
  // it has in the upper table and with "-" for its missing article.
  const Booked both = Book(Doc(R"(,"von_artikel":"openssl 3.0.2","nach_artikel":"openssl 3.0.13",)"
                               R"("positionen":[{"art":"material","inhalt":"paket"},{)" +
                               kItem + R"(,"aktion":"apt upgrade"}])"));
  // The header keeps "von -" although von_artikel is given: the articles have a line of their own.
  // Without a status in the input, the operation shows as laufend and its items as offen.
  EXPECT_EQ(Show(both.id), "Vorgang " + both.id +
                               "\n  update / openssl  auf -  von -  -> laufend  (" + both.wann +
                               ")\n"
                               "  artikel: openssl 3.0.2 -> openssl 3.0.13\n"
                               "  #  ART             STATUS  INHALT\n"
                               "  1  material        offen   paket\n"
                               "  2  dienstleistung  offen   apt upgrade openssl\n"
                               "\n"
                               "  #  ARTIKEL  AKTION\n"
                               "  2  -        apt upgrade\n");
  // Only the article after is named, so the line shows "-" for the one before; with no names at
  // the item, the lower table is absent.
  const Booked after =
      Book(Doc(R"(,"nach_artikel":"openssl 3.0.13","positionen":[{)" + kItem + "}]"));
  EXPECT_EQ(Show(after.id), "Vorgang " + after.id +
                                "\n  update / openssl  auf -  von -  -> laufend  (" + after.wann +
                                ")\n"
                                "  artikel: - -> openssl 3.0.13\n"
                                "  #  ART             STATUS  INHALT\n"
                                "  1  dienstleistung  offen   apt upgrade openssl\n");
  // An article retired after the booking is still named.
  SqlExec(db(),
          "UPDATE artikel SET geloescht_am = '2026-01-01 00:00:00' WHERE id = '" + Id("a1") + "'");
  // The first booking is read again, now that a1 is retired. Only the lookup at booking is limited
  // to live rows; show follows the stored id.
  const std::string json = Show(both.id, true);
  // "aktion": null can only come from item 1, since item 2 names its action. So once something is
  // named, a missing name is written as null, whereas WithoutTheKeysAsBefore expects no such
  // member.
  for (const std::string& member : std::vector<std::string>{
           "\"von_artikel\": \"openssl 3.0.2\"", "\"nach_artikel\": \"openssl 3.0.13\"",
           "\"aktion\": \"apt upgrade\"", "\"aktion\": null", "\"artikel\": null",
           "\"aktion_id\": \"" + Id("d1") + "\""}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << json;
  }
}

// Names that an import brought with a line feed in them: a terminal gets
// each as one line, so that no name poses as a line of its own.
TEST_F(VorgangArtikelShow, LineFeedsInNamesOnATerminal) {
  // The names change before the booking; the input below picks the article by its id prefix and so
  // does not have to spell the line feed.
  SqlExec(db(), "UPDATE artikel SET dienst = 'open' || char(10) || 'ssl' WHERE id = '" + Id("a2") +
                    "';"
                    "UPDATE deploy SET aktion = 'apt' || char(10) || 'upgrade' WHERE id = '" +
                    Id("d1") + "';");
  const Booked b =
      Book(Doc(R"(,"nach_artikel":"A2","positionen":[{)" + kItem + R"(,"artikel":"a2"}])"));
  // The store holds a single item, so the update needs no condition. The action is set by id
  // because the input named none.
  SqlExec(db(), "UPDATE vorgang_position SET aktion_id = '" + Id("d1") + "'");
  // RunKorvane is called directly so that the terminal option can be set; the line feeds are
  // replaced in what a terminal gets.
  CliResult shown = RunKorvane({"vorgang", "show", b.id}, {.cwd = dir_.path(), .terminal = true});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Each line feed appears as one "?", so "open?ssl 3.0.13" takes 15 columns and sets the width of
  // ARTIKEL. The service in the header is the input's own text, not the article's, and still reads
  // openssl.
  EXPECT_EQ(shown.out, "Vorgang " + b.id + "\n  update / openssl  auf -  von -  -> laufend  (" +
                           b.wann +
                           ")\n"
                           "  artikel: - -> open?ssl 3.0.13\n"
                           "  #  ART             STATUS  INHALT\n"
                           "  1  dienstleistung  offen   apt upgrade openssl\n"
                           "\n"
                           "  #  ARTIKEL          AKTION\n"
                           "  1  open?ssl 3.0.13  apt?upgrade\n");
}

}  // namespace
}  // namespace korvane::test
