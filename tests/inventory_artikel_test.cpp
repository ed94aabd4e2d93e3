// The software side of the inventory from the command line: articles (a
// service in one version), their stored items and actions. Changes land on
// the live row the words name and travel by sync; refusals change nothing;
// a stored item tells a file by its SHA-256, and its bytes stay local.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/change_cases.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

const std::string kT0 = "2025-01-01 00:00:00", kT = "2025-06-01 00:00:00";

// SHA-256 of "abc" (the test vector of FIPS 180-2).
const std::string kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Manufacturer 9 (OpenSSL Project), 7 retired (Gone); supplier 8 (Debian);
// articles a1 openssl 3.0.2 (by 9, valid until 2026-12-31) and a2 openssl
// 3.0.13, b1 nginx 1.26 retired; items c1 (of a1, the hash of "abc") and c2
// (of a1, retired); actions d1 "apt upgrade" and d2 "ansible" retired.
const std::string kBase = R"sql(
INSERT INTO hersteller (id,name,erstellt_am,geaendert_am,geloescht_am) VALUES
  ('99999999999999999999999999999999','OpenSSL Project','2025-01-01 00:00:00','2025-06-01 00:00:00',NULL),
  ('77777777777777777777777777777777','Gone','2025-01-01 00:00:00','2025-06-01 00:00:00',
   '2025-06-01 00:00:00');
INSERT INTO lieferant (id,name,erstellt_am,geaendert_am) VALUES
  ('88888888888888888888888888888888','Debian','2025-01-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO artikel (id,dienst,version,art,hersteller_id,lizenz_typ,gueltig_bis,erstellt_am,
  geaendert_am,geloescht_am) VALUES
  ('a1000000000000000000000000000000','openssl','3.0.2','paket',
   '99999999999999999999999999999999','Apache-2.0','2026-12-31','2025-01-01 00:00:00',
   '2025-06-01 00:00:00',NULL),
  ('a2000000000000000000000000000000','openssl','3.0.13','paket',NULL,NULL,NULL,
   '2025-01-01 00:00:00','2025-06-01 00:00:00',NULL),
  ('b1000000000000000000000000000000','nginx','1.26','paket',NULL,NULL,NULL,
   '2025-01-01 00:00:00','2025-06-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO lager (id,artikel_id,speicher_art,verweis,hash,groesse,erfasst_am,geaendert_am,
  geloescht_am) VALUES
  ('c1000000000000000000000000000000','a1000000000000000000000000000000','mirror',
   'https://mirror/openssl.deb',
   'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',3,
   '2025-01-01 00:00:00','2025-06-01 00:00:00',NULL),
  ('c2000000000000000000000000000000','a1000000000000000000000000000000','datei',NULL,
   'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad',3,
   '2025-01-01 00:00:00','2025-06-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO deploy (id,aktion,beschreibung,erstellt_am,geaendert_am,geloescht_am) VALUES
  ('d1000000000000000000000000000000','apt upgrade',NULL,'2025-01-01 00:00:00',
   '2025-06-01 00:00:00',NULL),
  ('d2000000000000000000000000000000','ansible',NULL,'2025-01-01 00:00:00',
   '2025-06-01 00:00:00','2025-06-01 00:00:00');
)sql";

// The given columns of one row, then whether its change time is later than
// kT and not later than now, whether it is live, and whether a deletion
// mark equals its change time.
std::string RowQuery(const std::string& table, const std::string& columns, const std::string& id) {
  // SQLite gives 1 or 0 for each comparison, and the times compare correctly as text because
  // datetime('now') uses the same layout as the stored values. The lower bound repeats the change
  // time of the rows in kBase, so an untouched row yields 0; if the rows in kBase were given later
  // times, they would look changed without any command. On a live row geloescht_am is NULL, the
  // equality is NULL too, and COALESCE turns it into '-'.
  return "SELECT " + columns +
         ", geaendert_am > '2025-06-01 00:00:00' AND geaendert_am <= datetime('now'),"
         " geloescht_am IS NULL, COALESCE(geloescht_am = geaendert_am, '-') FROM " +
         table + " WHERE id = '" + Id(id) + "'";
}
// The last three columns of RowQuery for a row that was edited and is still live: change time
// moved on, live, no deletion mark to compare. Each cell is closed by a bar, so a case puts its
// own columns in front, as in "NULL|" + kChanged for "NULL|1|1|-|".
const std::string kChanged = "1|1|-|\n";
// The same three columns for a row retired by the command: change time moved on, no longer live,
// deletion mark equal to the change time. A retirement that set the mark but left the old change
// time would give 0 in the first and third place.
const std::string kRetired = "1|0|1|\n";

std::string Error(const std::string& message) { return "fehler: " + message + "\n"; }
// Messages print the first 12 characters of an id: "a1" stands for a1 followed by thirty zeros in
// kBase, so the text to expect is a10000000000.
std::string Short(const std::string& start) { return Id(start).substr(0, 12); }

// Carries the seeded rows of kBase into the table-driven cases below. Those cases lean on its
// exact contents, for instance on two live articles whose ids start with "a", so a row added there
// can change what a prefix or a name finds.
class SoftwareChange : public ChangeCaseTest {
 protected:
  std::string BaseSql() const override { return kBase; }
};

// Successful rows state the printed message, a query with its result, and a closing number: 1
// where a single row changes, 2 where an article goes together with its live item. Refusal rows
// stop after the error text and leave the rest at its defaults. The message after a set names the
// article as it is afterwards, so moving 3.0.13 to 3.0.14 prints "openssl 3.0.14".
std::vector<ChangeCase> ArtikelCases() {
  // The tail of the refusal for an unknown field. It names the fields in the program's own order,
  // so a field added to "artikel set" has to be added here at the same place.
  const std::string kFields =
      "(dienst|version|art|hersteller|lieferant|lizenz_typ|gueltig_bis|kommentar)";
  // Id prefixes match in either case ("A2" finds a2) and must leave a single live row: "a" fits a1
  // and a2 and is refused with 2 Treffer. The query for "artikel rm" joins three selects; UNION
  // ALL needs equal column counts, so the last pads its count with three zeros. That count of
  // distinct change times is 1 only if article and item got the same time. Item c2 was retired
  // before, so it is neither printed nor counted in the closing 2.
  return {
      {"set gueltig_bis",
       {"artikel", "set", "openssl", "3.0.2", "gueltig_bis", "2027-01-31"},
       "Artikel geaendert: openssl 3.0.2 (" + Short("a1") + ")\n",
       "",
       RowQuery("artikel", "gueltig_bis, lizenz_typ", "a1"),
       "2027-01-31|Apache-2.0|" + kChanged,
       1},
      {"an empty gueltig_bis clears it",
       {"artikel", "set", "openssl", "3.0.2", "gueltig_bis", ""},
       "Artikel geaendert: openssl 3.0.2 (" + Short("a1") + ")\n",
       "",
       RowQuery("artikel", "gueltig_bis", "a1"),
       "NULL|" + kChanged,
       1},
      {"set hersteller by name, article by id prefix",
       {"artikel", "set", "A2", "hersteller", "OpenSSL Project"},
       "Artikel geaendert: openssl 3.0.13 (" + Short("a2") + ")\n",
       "",
       RowQuery("artikel", "hersteller_id, lieferant_id", "a2"),
       Id('9') + "|NULL|" + kChanged,
       1},
      {"set lieferant by name",
       {"artikel", "set", "openssl", "3.0.13", "lieferant", "Debian"},
       "Artikel geaendert: openssl 3.0.13 (" + Short("a2") + ")\n",
       "",
       RowQuery("artikel", "lieferant_id", "a2"),
       Id('8') + "|" + kChanged,
       1},
      {"an empty hersteller clears it",
       {"artikel", "set", "openssl", "3.0.2", "hersteller", ""},
       "Artikel geaendert: openssl 3.0.2 (" + Short("a1") + ")\n",
       "",
       RowQuery("artikel", "hersteller_id", "a1"),
       "NULL|" + kChanged,
       1},
      {"new version",
       {"artikel", "set", "openssl", "3.0.13", "version", "3.0.14"},
       "Artikel geaendert: openssl 3.0.14 (" + Short("a2") + ")\n",
       "",
       RowQuery("artikel", "dienst, version", "a2"),
       "openssl|3.0.14|" + kChanged,
       1},
      {"new service onto the address of a retired article",
       {"artikel", "set", "openssl", "3.0.13", "dienst", "nginx"},
       "Artikel geaendert: nginx 3.0.13 (" + Short("a2") + ")\n",
       "",
       RowQuery("artikel", "dienst, version", "a2"),
       "nginx|3.0.13|" + kChanged,
       1},
      {"rm retires the article and its live items at one time",
       {"artikel", "rm", "openssl", "3.0.2"},
       "Artikel entfernt: openssl 3.0.2 (" + Short("a1") +
           ")\nLagereintrag entfernt: " + kAbcSha256.substr(0, 16) + " (" + Short("c1") + ")\n",
       "",
       RowQuery("artikel", "dienst", "a1") + " UNION ALL " +
           RowQuery("lager", "speicher_art", "c1") + " UNION ALL " +
           "SELECT count(DISTINCT geaendert_am), 0, 0, 0 FROM (SELECT geaendert_am FROM artikel"
           " WHERE id = '" +
           Id("a1") + "' UNION ALL SELECT geaendert_am FROM lager WHERE id = '" + Id("c1") + "')",
       "openssl|" + kRetired + "mirror|" + kRetired + "1|0|0|0|\n",
       2},
      {"rm by id prefix",
       {"artikel", "rm", "a2"},
       "Artikel entfernt: openssl 3.0.13 (" + Short("a2") + ")\n",
       "",
       RowQuery("artikel", "version", "a2"),
       "3.0.13|" + kRetired,
       1},
      {"onto the address of another live article",
       {"artikel", "set", "openssl", "3.0.2", "version", "3.0.13"},
       "",
       Error("artikel \"openssl 3.0.13\" gibt es schon (" + Short("a2") + ")")},
      {"a version with a blank",
       {"artikel", "set", "openssl", "3.0.2", "version", "3.0 LTS"},
       "",
       Error("version \"3.0 LTS\" ungueltig (ohne Leerzeichen)")},
      {"a day the month does not have",
       {"artikel", "set", "openssl", "3.0.2", "gueltig_bis", "2026-02-30"},
       "",
       Error("gueltig_bis \"2026-02-30\" ungueltig (YYYY-MM-DD)")},
      {"a retired manufacturer",
       {"artikel", "set", "openssl", "3.0.2", "hersteller", "Gone"},
       "",
       Error("hersteller \"Gone\" nicht gefunden")},
      {"a field that is none",
       {"artikel", "set", "openssl", "3.0.2", "preis", "3"},
       "",
       Error("feld \"preis\" ungueltig " + kFields)},
      {"an empty kind",
       {"artikel", "set", "openssl", "3.0.2", "art", ""},
       "",
       Error("feld \"art\" darf nicht leer sein")},
      {"an ambiguous id prefix",
       {"artikel", "rm", "a"},
       "",
       Error("artikel \"a\" mehrdeutig: 2 Treffer")},
      {"a retired article",
       {"artikel", "rm", "nginx", "1.26"},
       "",
       Error("artikel \"nginx 1.26\" nicht gefunden")},
      {"set with too few words",
       {"artikel", "set", "openssl", "3.0.2"},
       "",
       Error("usage: artikel set <dienst> <version> | <id> <feld> <wert>")},
      {"add at the address of a live article",
       {"artikel", "add", "openssl", "3.0.2", "paket"},
       "",
       Error("artikel \"openssl 3.0.2\" gibt es schon (" + Short("a1") + ")")},
      {"add without a version",
       {"artikel", "add", "openssl", "", "paket"},
       "",
       Error("dienst, version und art sind Pflicht")},
      {"add with a version with a blank",
       {"artikel", "add", "openssl", "3 LTS", "paket"},
       "",
       Error("version \"3 LTS\" ungueltig (ohne Leerzeichen)")},
      {"add with a retired manufacturer",
       {"artikel", "add", "openssl", "3.1", "paket", "Gone"},
       "",
       Error("hersteller \"Gone\" nicht gefunden")},
      {"add with an unknown supplier",
       {"artikel", "add", "openssl", "3.1", "paket", "", "Niemand"},
       "",
       Error("lieferant \"Niemand\" nicht gefunden")},
      {"add with 30 February",
       {"artikel", "add", "openssl", "3.1", "paket", "", "", "Apache-2.0", "2026-02-30"},
       "",
       Error("gueltig_bis \"2026-02-30\" ungueltig (YYYY-MM-DD)")},
      {"add with too few words",
       {"artikel", "add", "openssl", "3.1"},
       "",
       Error("usage: artikel add <dienst> <version> <art> [hersteller] [lieferant] [lizenz_typ] "
             "[gueltig_bis]")},
  };
}

using ArtikelChange = SoftwareChange;
// The alias gives the shared fixture a suite name of its own, so this table and the one for items
// and actions can each define a test called Case and be bound to their own rows.
TEST_P(ArtikelChange, Case) { CheckChangeCase(); }
// GoogleTest wants the generated names to be unique within a suite, so two rows here must not end
// up with the same name.
INSTANTIATE_TEST_SUITE_P(Table, ArtikelChange, ::testing::ValuesIn(ArtikelCases()), NameFromWhat());

// Covers stored items and actions in one table, since both work on the same seeded rows. Items are
// addressed by id prefix and actions by their text, while "lager add" takes the service and
// version of an article.
std::vector<ChangeCase> LagerAndDeployCases() {
  // The empty id matters because c1 is the only live item: taken as a prefix, "" would fit it
  // alone and retire it. Dropping the first digit of the hash leaves 63 of the 64 required. A file
  // and --hash exclude each other: --groesse belongs to a bare hash, --daten to a file whose bytes
  // can be read. The text of a retired action is free again, so d1 may be renamed to "ansible"
  // while d2 still holds that text.
  return {
      {"lager rm by id prefix",
       {"lager", "rm", "C1"},
       "Lagereintrag entfernt: openssl 3.0.2 " + kAbcSha256.substr(0, 16) + " (" + Short("c1") +
           ")\n",
       "",
       RowQuery("lager", "speicher_art", "c1"),
       "mirror|" + kRetired,
       1},
      {"lager rm of a retired item",
       {"lager", "rm", "c2"},
       "",
       Error("lager \"c2\" nicht gefunden")},
      {"lager rm with an empty id", {"lager", "rm", ""}, "", Error("lager \"\" nicht gefunden")},
      {"lager add of a retired article",
       {"lager", "add", "nginx", "1.26", "mirror", "--hash", kAbcSha256},
       "",
       Error("artikel \"nginx 1.26\" nicht gefunden")},
      {"lager add with a hash that is no SHA-256",
       {"lager", "add", "openssl", "3.0.2", "mirror", "--hash", kAbcSha256.substr(1)},
       "",
       Error("hash \"" + kAbcSha256.substr(1) + "\" ungueltig (64 Hexziffern, SHA-256)")},
      {"lager add with a size that is no number",
       {"lager", "add", "openssl", "3.0.2", "mirror", "--hash", kAbcSha256, "--groesse", "-1"},
       "",
       Error("groesse \"-1\" ungueltig (Anzahl Bytes)")},
      {"lager add keeping the bytes of no file",
       {"lager", "add", "openssl", "3.0.2", "mirror", "--hash", kAbcSha256, "--daten"},
       "",
       Error("--daten braucht eine Datei, nicht --hash")},
      {"lager add with a size but a file",
       {"lager", "add", "openssl", "3.0.2", "datei", "x.deb", "--groesse", "3"},
       "",
       Error("--groesse nur mit --hash")},
      {"lager add of a missing file",
       {"lager", "add", "openssl", "3.0.2", "datei", "fehlt.deb"},
       "",
       Error("datei \"fehlt.deb\": oeffnen: No such file or directory")},
      {"lager add without a file",
       {"lager", "add", "openssl", "3.0.2", "datei", "--daten"},
       "",
       Error("usage: lager add <dienst> <version> <speicher_art> <datei> | --hash <hex> "
             "[--groesse <n>] [verweis] [--daten]")},
      {"lager add with --hash and no value",
       {"lager", "add", "openssl", "3.0.2", "mirror", "--hash"},
       "",
       Error("usage: lager add <dienst> <version> <speicher_art> <datei> | --hash <hex> "
             "[--groesse <n>] [verweis] [--daten]")},
      {"deploy set beschreibung",
       {"deploy", "set", "apt upgrade", "beschreibung", "Pakete aktualisieren"},
       "Aktion geaendert: apt upgrade (" + Short("d1") + ")\n",
       "",
       RowQuery("deploy", "aktion, beschreibung", "d1"),
       "apt upgrade|Pakete aktualisieren|" + kChanged,
       1},
      {"deploy rename onto the text of a retired action",
       {"deploy", "set", "apt upgrade", "aktion", "ansible"},
       "Aktion geaendert: ansible (" + Short("d1") + ")\n",
       "",
       RowQuery("deploy", "aktion", "d1"),
       "ansible|" + kChanged,
       1},
      {"deploy rm",
       {"deploy", "rm", "apt upgrade"},
       "Aktion entfernt: apt upgrade (" + Short("d1") + ")\n",
       "",
       RowQuery("deploy", "aktion", "d1"),
       "apt upgrade|" + kRetired,
       1},
      {"deploy rm of a retired action",
       {"deploy", "rm", "ansible"},
       "",
       Error("deploy \"ansible\" nicht gefunden")},
      {"deploy add of a live action's text",
       {"deploy", "add", "apt upgrade"},
       "",
       Error("deploy \"apt upgrade\" gibt es schon (" + Short("d1") + ")")},
      {"deploy add of an empty action", {"deploy", "add", ""}, "", Error("aktion ist Pflicht")},
      {"deploy set an empty action",
       {"deploy", "set", "apt upgrade", "aktion", ""},
       "",
       Error("feld \"aktion\" darf nicht leer sein")},
  };
}

using LagerAndDeployChange = SoftwareChange;
// Runs the same check as the article table; only the suite name and the rows differ.
TEST_P(LagerAndDeployChange, Case) { CheckChangeCase(); }
INSTANTIATE_TEST_SUITE_P(Table, LagerAndDeployChange, ::testing::ValuesIn(LagerAndDeployCases()),
                         NameFromWhat());

// For flows of several commands, where later steps depend on what earlier ones stored. Nothing
// from kBase is used: each test calls InitStore first and builds its rows through the command
// line, so ids are generated and have to be read back from the output or the database.
class SoftwareTest : public CliTest {
 protected:
  // Runs a command that has to succeed and shows its error text if it does not. The check is
  // EXPECT because GoogleTest's ASSERT macros need a function returning void; a failure is
  // therefore recorded and the test goes on with the result.
  CliResult Ok(const std::vector<std::string>& args) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
};

TEST_F(SoftwareTest, ArticlesAreAddedWithTheirMasterDataAndListedAndShown) {
  InitStore();
  // The manufacturer and supplier must exist before the article, because "artikel add" looks them
  // up by name and refuses one it cannot find.
  Ok({"hersteller", "add", "OpenSSL Project"});
  Ok({"lieferant", "add", "Debian"});
  // 29 February 2028 is a real day in a leap year, the counterpart to the refused 2026-02-30 in
  // the table above.
  CliResult added = Ok({"artikel", "add", "openssl", "3.0.13", "paket", "OpenSSL Project", "Debian",
                        "Apache-2.0", "2028-02-29"});
  // The id is new on each run, so it is taken from the message itself; the comparison then fixes
  // all the text around it, and the id serves again for "artikel show".
  const std::string id = ShortIdOf(added.out);
  EXPECT_EQ(added.out, "Artikel angelegt: openssl 3.0.13 (" + id + ")\n");
  // Empty words hold the places of optional values and must be stored as NULL, not as empty text,
  // as the query below shows.
  Ok({"artikel", "add", "nginx", "1.26", "paket", "", "", "", ""});
  // The left joins keep nginx in the result although it has neither manufacturer nor supplier; an
  // inner join would drop its row.
  EXPECT_EQ(
      SqlText(db(),
              "SELECT a.dienst, a.version, a.art, h.name, l.name, a.lizenz_typ, a.gueltig_bis,"
              " a.kommentar FROM artikel a LEFT JOIN hersteller h ON h.id = a.hersteller_id"
              " LEFT JOIN lieferant l ON l.id = a.lieferant_id ORDER BY a.dienst"),
      "nginx|1.26|paket|NULL|NULL|NULL|NULL|NULL|\n"
      "openssl|3.0.13|paket|OpenSSL Project|Debian|Apache-2.0|2028-02-29|NULL|\n");
  // Rows come sorted by service, nginx first although it was added second. NULL prints as "-", and
  // a column is as wide as its longest cell plus two blanks: "OpenSSL Project" has 15 characters,
  // so LIEFERANT starts 17 after HERSTELLER.
  EXPECT_EQ(Ok({"artikel", "list"}).out,
            "DIENST   VERSION  ART    HERSTELLER       LIEFERANT  LIZENZ_TYP  GUELTIG_BIS\n"
            "nginx    1.26     paket  -                -          -           -\n"
            "openssl  3.0.13   paket  OpenSSL Project  Debian     Apache-2.0  2028-02-29\n");
  // A filter is a column name and a pattern in which * stands for any rest. The article without a
  // manufacturer does not match and drops out.
  EXPECT_EQ(Ok({"artikel", "list", "hersteller=OpenSSL*"}).out,
            "DIENST   VERSION  ART    HERSTELLER       LIEFERANT  LIZENZ_TYP  GUELTIG_BIS\n"
            "openssl  3.0.13   paket  OpenSSL Project  Debian     Apache-2.0  2028-02-29\n");
  const std::string shown = Ok({"artikel", "show", id}).out;
  // The comparison stops at the ID line, whose value is generated and cannot be written down here.
  EXPECT_EQ(shown.substr(0, shown.find("ID ")), "DIENST       openssl\nVERSION      3.0.13\n");
  EXPECT_NE(shown.find("HERSTELLER   OpenSSL Project\nLIEFERANT    Debian\n"
                       "LIZENZ_TYP   Apache-2.0\nGUELTIG_BIS  2028-02-29\n"),
            std::string::npos)
      << shown;
  // An article without items still prints the table head, followed by a note in place of rows.
  EXPECT_NE(shown.find("\nID  SPEICHER_ART  HASH  GROESSE  VERWEIS\n(keine Lagereintraege)\n"),
            std::string::npos)
      << shown;
  ExpectRefused(Run({"artikel", "show", "openssl", "3.0.2"}),
                Error("artikel \"openssl 3.0.2\" nicht gefunden"));
  // The option does not count as an id, so no article is named and the usage line is the answer.
  ExpectRefused(Run({"artikel", "show", "--json"}),
                Error("usage: artikel show <dienst> <version> | <id>"));
}

// A recorded file is known by its hash; one byte off, it is unknown, with
// its own exit status; its bytes are kept only when asked, and never leave
// the store in a dump.
TEST_F(SoftwareTest, StoredItemsTellFilesByTheirHash) {
  InitStore();
  Ok({"artikel", "add", "openssl", "3.0.13", "paket"});
  // Both files are three bytes long and differ only in the last one, so size alone cannot tell
  // them apart.
  WriteFile(dir_ / "abc.deb", "abc");
  WriteFile(dir_ / "abd.deb", "abd");
  // Here --daten stands before the file name, in the sync test at the very end; its position must
  // not change which words are read as file and reference.
  CliResult kept =
      Ok({"lager", "add", "openssl", "3.0.13", "datei", "--daten", "abc.deb", "/srv/pool/abc.deb"});
  EXPECT_EQ(kept.out, "Lagereintrag angelegt: openssl 3.0.13 " + kAbcSha256.substr(0, 16) + " (" +
                          ShortIdOf(kept.out) + ")\n");
  // The hash is given with a capital "BA" and must be stored in lower case, or a check of the file
  // would miss this item.
  Ok({"lager", "add", "openssl", "3.0.13", "mirror", "--hash", "BA" + kAbcSha256.substr(2),
      "--groesse", "3", "https://mirror/abc.deb"});
  // typeof separates kept bytes (blob) from none (null). Sorting by speicher_art fixes the row
  // order, which the generated ids could not.
  EXPECT_EQ(SqlText(db(),
                    "SELECT speicher_art, verweis, hash, groesse, typeof(daten), daten FROM lager"
                    " ORDER BY speicher_art"),
            "datei|/srv/pool/abc.deb|" + kAbcSha256 + "|3|blob|abc|\n" +
                "mirror|https://mirror/abc.deb|" + kAbcSha256 + "|3|null|NULL|\n");

  CliResult known = Run({"lager", "pruefen", "abc.deb"});
  EXPECT_EQ(known.status, 0) << known.err;
  std::string expected;
  // Both items carry the same hash, so the check prints a line for each. The expected lines are
  // built from the database in id order, because the ids, and with them the order, differ from run
  // to run.
  for (const SqlRow& row :
       SqlQuery(db(), "SELECT substr(id,1,12), speicher_art, verweis FROM lager ORDER BY id")) {
    // The cells are dereferenced, so none may be NULL; both items were added with a reference for
    // that reason.
    expected +=
        "abc.deb: openssl 3.0.13 (lager " + *row[0] + ", " + *row[1] + ", " + *row[2] + ")\n";
  }
  EXPECT_EQ(known.out, expected);

  // An unknown file is an answer and not an error: status 3 sets it apart from success, and the
  // error output stays empty.
  CliResult unknown = Run({"lager", "pruefen", "abd.deb"});
  EXPECT_EQ(unknown.status, 3);
  EXPECT_EQ(unknown.err, "");
  // The text is cut before the hash. Without "sha256 " in the output, find returns npos, substr
  // keeps the whole text, and the comparison fails as it should.
  EXPECT_EQ(unknown.out.substr(0, unknown.out.find("sha256 ")), "abd.deb: unbekannt (");
  EXPECT_EQ(unknown.out.find(kAbcSha256), std::string::npos);

  // A file that cannot be opened is refused, so a script can tell it from one that was read and
  // not recognised.
  ExpectRefused(Run({"lager", "pruefen", "fehlt.deb"}),
                Error("datei \"fehlt.deb\": oeffnen: No such file or directory"));

  const std::string dump = ExportStore(dir_.path());
  // Finding the hash proves that the items are in the dump; without this, an empty dump would also
  // pass the next check for the missing column.
  EXPECT_NE(dump.find(kAbcSha256), std::string::npos);
  EXPECT_EQ(dump.find("\"daten\""), std::string::npos) << dump;
}

// A sync carries the item but not its bytes, and a newer copy of the item
// from the peer leaves the bytes this store keeps.
TEST_F(SoftwareTest, KeptBytesStayInTheirStoreThroughSync) {
  InitStore();
  Ok({"artikel", "add", "openssl", "3.0.13", "paket"});
  WriteFile(dir_ / "abc.deb", "abc");
  Ok({"lager", "add", "openssl", "3.0.13", "datei", "abc.deb", "/x", "--daten"});
  // The peer starts as an empty directory, with no InitStore for it, so the first sync has to work
  // without an existing store there.
  TempDir peer;
  const std::string peer_db = peer / "korvane.db";
  Ok({"sync", peer_db});
  const std::string kItem = "SELECT verweis, hash, typeof(daten), length(daten) FROM lager";
  // The item has arrived with its reference and hash, while the column for the bytes is NULL on
  // the peer.
  EXPECT_EQ(SqlText(peer_db, kItem), "/x|" + kAbcSha256 + "|null|NULL|\n");
  // Written straight into the peer's database, past the command line. Only the reference is named,
  // and the next sync has to take the row as the newer copy.
  SqlExec(peer_db, "UPDATE lager SET verweis = '/y'");
  Ok({"sync", peer_db});
  // The incoming row has no bytes. The new reference must be taken over while the blob of length 3
  // stays; replacing the row as a whole would turn it into NULL.
  EXPECT_EQ(SqlText(db(), kItem), "/y|" + kAbcSha256 + "|blob|3|\n");
  EXPECT_EQ(SqlText(peer_db, kItem), "/y|" + kAbcSha256 + "|null|NULL|\n");
}

TEST_F(SoftwareTest, ActionsAreAddedAndListed) {
  InitStore();
  // An empty list still prints its head, with a note in place of rows.
  EXPECT_EQ(Ok({"deploy", "list"}).out, "AKTION  BESCHREIBUNG\n(keine Aktionen)\n");
  CliResult added = Ok({"deploy", "add", "apt upgrade", "Pakete aktualisieren"});
  EXPECT_EQ(added.out, "Aktion angelegt: apt upgrade (" + ShortIdOf(added.out) + ")\n");
  Ok({"deploy", "add", "ansible-playbook site.yml"});
  // Sorted by text, "ansible-playbook" comes before "apt upgrade" although it was added later. Its
  // 25 characters set the column width, and its missing description prints as "-".
  EXPECT_EQ(Ok({"deploy", "list"}).out,
            "AKTION                     BESCHREIBUNG\n"
            "ansible-playbook site.yml  -\n"
            "apt upgrade                Pakete aktualisieren\n");
}

}  // namespace
}  // namespace korvane::test
