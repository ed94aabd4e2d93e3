// The listings' CSV form over a small store whose values hold what CSV must
// quote (commas, quotes, a line break) and absent values; filters and the
// limit apply to it as to the other forms. And the words a listing cannot
// use: a warning naming the word, the output as without it.
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// Fixed ids and times let the tests compare outputs as whole strings. The retired rows c3, r2 and
// d2 each stand beside a live one, so a listing that drops its test on geloescht_am shows an extra
// record. l1 stores the three bytes X'616263' but leaves groesse NULL, which lets the lager case
// tell daten_bytes "3" from an empty groesse. The breaks in the kommentar of b2 and the
// beschreibung of d1 are real line feeds, since the raw literal hands them to SQLite unchanged.
constexpr const char* kFleet = R"sql(
INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('a1','web-01','amd64','Debian 12','web',NULL,'203.0.113.10','Rack 3, "oben"','2026-01-01 10:00:00','2026-01-02 10:00:00',NULL),
 ('b2','db-01','arm64','debian12',NULL,'10.8.0.2',NULL,'zwei
Zeilen','2026-01-01 11:00:00','2026-01-01 11:00:00',NULL),
 ('c3','old-01','amd64','debian11','web','10.8.0.3',NULL,NULL,'2025-01-01 10:00:00','2025-06-01 10:00:00','2025-06-01 10:00:00');
INSERT INTO vorgang (id,typ,dienst,admin,status,verkaeufer_id,host_id,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('e1','update','nginx','jo','erfolg',NULL,'a1','2026-03-01 09:00:00','2026-03-01 09:00:00',NULL),
 ('e2','install','postgres','max','laufend',NULL,NULL,'2026-03-05 23:59:59','2026-03-05 23:59:59',NULL);
INSERT INTO artikel (id,dienst,version,art,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('r1','nginx','1.26','paket','"neu", stabil','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('r2','nginx','1.24','paket',NULL,'2026-01-01 00:00:00','2026-02-01 00:00:00','2026-02-01 00:00:00');
INSERT INTO lager (id,artikel_id,speicher_art,daten,hash,erfasst_am,geaendert_am,geloescht_am) VALUES
 ('l1','r1','datei',X'616263','ab12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL);
INSERT INTO deploy (id,aktion,beschreibung,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('d1','restart','neu
starten','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('d2','apt','weg','2026-01-01 00:00:00','2026-02-01 00:00:00','2026-02-01 00:00:00');
)sql";

// This record alone is the complete expected output when no host passes the filters, as in the
// name=nobody case. It has no geloescht_am column; the deploy case shows that column joining
// through --stillgelegte.
constexpr const char* kHostHeader =
    "\"id\",\"name\",\"arch\",\"os\",\"rolle\",\"vpn_ip\",\"public_ip\",\"kommentar\","
    "\"erstellt_am\",\"geaendert_am\"\r\n";
// The NULL rolle and public_ip come out as "", quoted like the other fields. The line break inside
// kommentar stays a bare line feed, while the record itself ends with CR LF.
constexpr const char* kDb01 =
    "\"b2\",\"db-01\",\"arm64\",\"debian12\",\"\",\"10.8.0.2\",\"\",\"zwei\nZeilen\","
    "\"2026-01-01 11:00:00\",\"2026-01-01 11:00:00\"\r\n";
// A quote inside a value is doubled and the comma needs nothing but the quotes around the field:
// Rack 3, "oben" becomes "Rack 3, ""oben""".
constexpr const char* kWeb01 =
    "\"a1\",\"web-01\",\"amd64\",\"Debian 12\",\"web\",\"\",\"203.0.113.10\","
    "\"Rack 3, \"\"oben\"\"\",\"2026-01-01 10:00:00\",\"2026-01-02 10:00:00\"\r\n";

class ListingCsvTest : public CliTest {
 protected:
  // The store has to exist before kFleet is run, because its inserts need the tables.
  void SetUp() override {
    InitStore();
    SqlExec(db(), kFleet);
  }
};

// Hosts come out by name, so db-01 precedes web-01 although it is inserted second, and the retired
// old-01 is absent. The expected strings hold whole outputs, which pins column order and record
// ends along with the values.
TEST_F(ListingCsvTest, HostsQuotedWithEveryColumnLiveRowsOnly) {
  struct Case {
    Words args;
    std::string out;
  };
  // Retired rows appear in two of these cases: deploy with --stillgelegte adds d2 and leaves the
  // live d1 with an empty geloescht_am, and aenderungen reports r2 as "stillgelegt" at its
  // deletion time, ahead of the older "neu" of r1. A listing without rows still prints its header,
  // as lieferant, software and gruppen do. The filter may stand before or after --csv.
  const std::vector<Case> cases = {
      {{"hosts", "--csv"}, std::string(kHostHeader) + kDb01 + kWeb01},
      {{"host", "list", "--csv"}, std::string(kHostHeader) + kDb01 + kWeb01},
      {{"hosts", "rolle=web", "--csv"}, std::string(kHostHeader) + kWeb01},
      {{"hosts", "--csv", "name=nobody"}, kHostHeader},
      {{"lieferant", "list", "--csv"},
       "\"id\",\"name\",\"kommentar\",\"erstellt_am\",\"geaendert_am\"\r\n"},
      {{"artikel", "list", "--csv"},
       "\"id\",\"dienst\",\"version\",\"art\",\"hersteller_id\",\"hersteller\",\"lieferant_id\","
       "\"lieferant\",\"lizenz_typ\",\"gueltig_bis\",\"kommentar\",\"erstellt_am\",\"geaendert_"
       "am\"\r\n"
       "\"r1\",\"nginx\",\"1.26\",\"paket\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\"neu\"\", stabil\","
       "\"2026-01-01 00:00:00\",\"2026-01-01 00:00:00\"\r\n"},
      {{"lager", "list", "--csv", "dienst=nginx"},
       "\"id\",\"artikel_id\",\"dienst\",\"version\",\"speicher_art\",\"verweis\",\"hash\","
       "\"groesse\",\"daten_bytes\",\"erfasst_am\",\"geaendert_am\"\r\n"
       "\"l1\",\"r1\",\"nginx\",\"1.26\",\"datei\",\"\",\"ab12\",\"\",\"3\","
       "\"2026-01-01 00:00:00\",\"2026-01-01 00:00:00\"\r\n"},
      {{"deploy", "list", "--stillgelegte", "--csv"},
       "\"id\",\"aktion\",\"beschreibung\",\"erstellt_am\",\"geaendert_am\",\"geloescht_am\"\r\n"
       "\"d2\",\"apt\",\"weg\",\"2026-01-01 00:00:00\",\"2026-02-01 00:00:00\","
       "\"2026-02-01 00:00:00\"\r\n"
       "\"d1\",\"restart\",\"neu\nstarten\",\"2026-01-01 00:00:00\",\"2026-01-01 00:00:00\","
       "\"\"\r\n"},
      {{"aenderungen", "--csv", "seit=2026-01-01", "tabelle=artikel"},
       "\"zeit\",\"tabelle\",\"art\",\"name\",\"id\"\r\n"
       "\"2026-02-01 00:00:00\",\"artikel\",\"stillgelegt\",\"nginx 1.24\",\"r2\"\r\n"
       "\"2026-01-01 00:00:00\",\"artikel\",\"neu\",\"nginx 1.26\",\"r1\"\r\n"},
      {{"software", "--csv"},
       "\"host\",\"host_id\",\"dienst\",\"version\",\"artikel_id\",\"seit\",\"vorgang_id\"\r\n"},
      {{"gruppen", "--csv"}, "\"gruppe\",\"hosts\",\"variablen\"\r\n"},
  };
  for (const Case& c : cases) {
    // The cases share the same EXPECT lines, so the trace is what tells which arguments failed.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliResult r = Run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(ListingCsvTest, JournalKeepsItsLimitAndDayFilters) {
  // Collects the first four bytes of each record after the header, which is a two-letter id with
  // its quotes. Records for e2 and e1 give "e2""e1" without a separator. An id of another length
  // would be cut or run into the next field.
  auto ids = [&](const Words& args) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string firsts;
    // The first CR LF ends the header, so the scan starts with the first data record. The last CR
    // LF has nothing behind it and adds no id.
    for (size_t at = r.out.find("\r\n"); at != std::string::npos; at = r.out.find("\r\n", at + 2))
      if (at + 2 < r.out.size()) firsts += r.out.substr(at + 2, 4);
    return firsts;
  };
  EXPECT_EQ(ids({"vorgang", "list", "--csv"}), "\"e2\"\"e1\"");
  // e1 is from 2026-03-01, the day before the bound, and drops out; e2 from 2026-03-05 stays.
  EXPECT_EQ(ids({"vorgang", "list", "--csv", "seit=2026-03-02"}), "\"e2\"");
}

// The unknown field has to be found before the header is written, or standard output would not be
// empty. Only the start of the message is compared here, up to the field's name.
TEST_F(ListingCsvTest, ErrorsWriteNothing) {
  CliResult r = Run({"hosts", "--csv", "farbe=rot"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("fehler: unbekanntes Feld \"farbe\"")) << r.err;
}

// The group listing as CSV once the store holds groups: a row per group
// with its counts, as the text form has them.
TEST_F(ListingCsvTest, GroupsWithTheirCounts) {
  // web-01 joins both groups and db-01 only "alle", which gives the counts 2 and 1 below. These
  // calls must succeed, since the expected rows rest on them.
  ASSERT_EQ(Run({"host", "gruppe", "web-01", "+web", "+alle"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "db-01", "+alle"}).status, 0);
  CliResult r = Run({"gruppen", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"gruppe\",\"hosts\",\"variablen\"\r\n"
            "\"alle\",\"2\",\"0\"\r\n"
            "\"web\",\"1\",\"0\"\r\n");
}

// On a terminal a record ends with a line feed, and a control character
// stored in a value shows as '?', as in the text listing.
TEST_F(ListingCsvTest, TerminalGetsLineFeedsAndNoControlCharacter) {
  // SQLite's char(27) puts an escape character into the value, so the terminal form has something
  // to mask: deb, ESC, [2J has to show as deb?[2J.
  SqlExec(db(), "UPDATE host SET os = 'deb' || char(27) || '[2J' WHERE id = 'b2'");
  CliResult piped = Run({"hosts", "--csv"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  // The expected terminal text is derived from the piped output. A CR is dropped only in front of
  // a line feed, and the escape character turns into '?'. The bare line feed in the kommentar of
  // db-01 is copied as it is.
  std::string expected;
  for (size_t i = 0; i < piped.out.size(); ++i) {
    if (piped.out.compare(i, 2, "\r\n") == 0) continue;  // its line feed follows
    expected += piped.out[i] == '\x1b' ? '?' : piped.out[i];
  }
  CliResult shown = RunKorvane({"hosts", "--csv"}, {.cwd = dir_.path(), .terminal = true});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, expected);
  // Makes sure the escape character really was in the piped output. Without this the comparison
  // above could pass with nothing masked.
  EXPECT_NE(expected.find("\"deb?[2J\""), std::string::npos) << expected;
}

// A word that is neither a listing word nor a filter changes nothing in
// the output but is named on standard error with the filter form.
TEST_F(ListingCsvTest, IgnoredWordsAreWarnedAbout) {
  struct Case {
    Words args;
    // Its output is the expected one, so the cases need no listing text of their own.
    Words plain;  // the same listing without the word
    std::string err;
  };
  // The example in the warning appears when the word has a field name before a colon: rolle:web
  // suggests rolle=web, while :x and --bogus get the short form. gruppe=web has the filter form
  // but gruppen takes no filter, so it is warned about too. Two unusable words give two warnings,
  // in the order of the arguments.
  const std::vector<Case> cases = {
      {{"hosts", "rolle:web"},
       {"hosts"},
       "warnung: Wort \"rolle:web\" ignoriert (Filter: FELD=MUSTER, etwa \"rolle=web\")\n"},
      {{"hosts", "--bogus", "rolle=web"},
       {"hosts", "rolle=web"},
       "warnung: Wort \"--bogus\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"secret", "list", ":x", "y"},
       {"secret", "list"},
       "warnung: Wort \":x\" ignoriert (Filter: FELD=MUSTER)\n"
       "warnung: Wort \"y\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"vorgang", "list", "--json", "--all"},
       {"vorgang", "list", "--json"},
       "warnung: Wort \"--all\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"verkaeufer", "list", "--csv", "=x"},
       {"verkaeufer", "list", "--csv"},
       "warnung: Wort \"=x\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"artikel", "list", "dienst:nginx"},
       {"artikel", "list"},
       "warnung: Wort \"dienst:nginx\" ignoriert (Filter: FELD=MUSTER, etwa \"dienst=nginx\")\n"},
      {{"lager", "list", "--stillgelegte", "x"},
       {"lager", "list", "--stillgelegte"},
       "warnung: Wort \"x\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"deploy", "list", "--bogus"},
       {"deploy", "list"},
       "warnung: Wort \"--bogus\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"gruppen", "gruppe=web"},
       {"gruppen"},
       "warnung: Wort \"gruppe=web\" ignoriert (Filter: FELD=MUSTER)\n"},
      {{"aenderungen", "seit=2026-01-01", "tabelle:host"},
       {"aenderungen", "seit=2026-01-01"},
       "warnung: Wort \"tabelle:host\" ignoriert (Filter: FELD=MUSTER, etwa \"tabelle=host\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliResult r = Run(c.args);
    CliResult plain = Run(c.plain);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    // The shorter call must be free of warnings, or it would be no measure for the longer one.
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(r.out, plain.out);
  }
}

}  // namespace
}  // namespace korvane::test
