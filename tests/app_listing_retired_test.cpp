// The listings with --stillgelegte: retired rows beside the live ones, each
// marked by its deletion time (STILLGELEGT, "geloescht_am" in JSON), with
// the filters as usual; the journal keeps its limit of 15 unless --alle.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

// A live and a retired row of each listed kind, the retired host of the
// same name as a live one.
constexpr const char* kRows =
    "INSERT INTO host (id,name,arch,os,rolle,geloescht_am) VALUES "
    "('h1','web-01','amd64','debian12','web',NULL),"
    "('h2','web-01','arm64','debian11',NULL,'2026-03-01 10:00:00'),"
    "('h3','db-01','amd64','debian12','db',NULL);"
    "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,geloescht_am) VALUES "
    "('s1','h1','postgres','app','vault:a',NULL),"
    "('s2','h2','postgres','alt','vault:b','2026-03-01 10:00:00');"
    "INSERT INTO verkaeufer (id,name,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES "
    "('k1','Shop',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),"
    "('k2','Pleite','weg','2026-01-01 00:00:00','2026-02-01 00:00:00','2026-02-01 00:00:00');"
    "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,erstellt_am,geloescht_am) VALUES "
    "('v1','install','nginx','jo','laufend','h1','2026-03-02 08:00:00',NULL),"
    "('v2','update','nginx','jo','fehler','h2','2026-03-01 08:00:00','2026-03-01 09:00:00');"
    "INSERT INTO artikel (id,dienst,version,art,lizenz_typ,erstellt_am,geloescht_am) VALUES "
    "('r1','nginx','1.26','paket','BSD-2','2026-01-01 00:00:00',NULL),"
    "('r2','nginx','1.24','paket',NULL,'2026-01-01 00:00:00','2026-02-01 00:00:00');"
    "INSERT INTO lager (id,artikel_id,speicher_art,hash,groesse,erfasst_am,geloescht_am) VALUES "
    "('l1aaaaaaaaaaaaaa','r1','datei','ab12',3,'2026-01-01 00:00:00',NULL),"
    "('l2bbbbbbbbbbbbbb','r2','mirror','cd34',NULL,'2026-01-01 00:00:00','2026-02-01 00:00:00');"
    "INSERT INTO deploy (id,aktion,beschreibung,erstellt_am,geloescht_am) VALUES "
    "('d1','restart',NULL,'2026-01-01 00:00:00',NULL),"
    "('d2','apt','weg','2026-01-01 00:00:00','2026-02-01 00:00:00');";

// One run of the program and the exact text it must print. Each case starts on a store of its own,
// so cases can be added or reordered without touching the others.
struct ListCase {
  // Becomes the case's test name through NameFromWhat, so two cases must not share a text.
  const char* what;
  // The flag stands before a filter in some cases, after one in others and after --json in
  // another, so its place among the words is covered too.
  std::vector<std::string> args;
  // Compared byte for byte, blanks included. A column is as wide as its widest listed cell plus
  // two blanks: "restart" makes AKTION 7 + 2 wide, but with aktion=a* only "apt" is left and the
  // heading's own 6 + 2 decides. The last column is not padded, and a NULL prints as "-". A change
  // to a row above can therefore shift every line of a table.
  std::string out;
};

// CliTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class RetiredListingTest : public CliTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  void SetUp() override {
    // Has to come before the inserts, which need the tables.
    InitStore();
    // Written by SQL and not through the program's own commands, so that ids and times are fixed
    // and the expected texts can quote them. Rows go in after those they refer to: hosts before
    // secret_ref and vorgang, artikel before lager.
    SqlExec(db(), kRows);
  }
};

TEST_P(RetiredListingTest, Lists) {
  CliResult r = Run(GetParam().args);
  EXPECT_EQ(r.status, 0) << r.err;
  // Equality of the whole output also checks row order and absence: in the cases without the flag,
  // a retired row that slipped in would fail here.
  EXPECT_EQ(r.out, GetParam().out);
}

// Retired rows are sorted in among the live ones, not put at the end: "Pleite" stands before
// "Shop", version 1.24 before 1.26, while operations run from newest to oldest. The secret and the
// operation of retired host h2 still show its name, web-01. Stored items show the first 12
// characters of their id, and WANN drops the seconds that STILLGELEGT keeps. The filter
// geloescht_am=2026-* leaves out live rows because their mark is NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetiredListingTest,
    ::testing::Values(
        ListCase{"hosts",
                 {"hosts", "--stillgelegte"},
                 "HOST    ARCH   OS        ROLLE  STILLGELEGT\n"
                 "db-01   amd64  debian12  db     -\n"
                 "web-01  amd64  debian12  web    -\n"
                 "web-01  arm64  debian11  -      2026-03-01 10:00:00\n"},
        ListCase{"host list filtered",
                 {"host", "list", "name=web-*", "--stillgelegte"},
                 "HOST    ARCH   OS        ROLLE  STILLGELEGT\n"
                 "web-01  amd64  debian12  web    -\n"
                 "web-01  arm64  debian11  -      2026-03-01 10:00:00\n"},
        ListCase{"only the retired by their mark",
                 {"hosts", "--stillgelegte", "geloescht_am=2026-*"},
                 "HOST    ARCH   OS        ROLLE  STILLGELEGT\n"
                 "web-01  arm64  debian11  -      2026-03-01 10:00:00\n"},
        ListCase{"hosts without the word stay live only",
                 {"hosts"},
                 "HOST    ARCH   OS        ROLLE\n"
                 "db-01   amd64  debian12  db\n"
                 "web-01  amd64  debian12  web\n"},
        ListCase{"secret references",
                 {"secret", "list", "--stillgelegte"},
                 "HOST    DIENST    NAME  ZWECK  SPEICHER  ROTIERT  STILLGELEGT\n"
                 "web-01  postgres  alt   -      vault:b   -        2026-03-01 10:00:00\n"
                 "web-01  postgres  app   -      vault:a   -        -\n"},
        ListCase{"master data",
                 {"verkaeufer", "list", "--stillgelegte"},
                 "NAME    KOMMENTAR  STILLGELEGT\n"
                 "Pleite  weg        2026-02-01 00:00:00\n"
                 "Shop    -          -\n"},
        ListCase{"operations",
                 {"vorgang", "list", "--stillgelegte"},
                 "ID  TYP      DIENST  STATUS   HOST    WANN              STILLGELEGT\n"
                 "v1  install  nginx   laufend  web-01  2026-03-02 08:00  -\n"
                 "v2  update   nginx   fehler   web-01  2026-03-01 08:00  2026-03-01 09:00:00\n"},
        ListCase{"articles",
                 {"artikel", "list", "--stillgelegte"},
                 "DIENST  VERSION  ART    HERSTELLER  LIEFERANT  LIZENZ_TYP  GUELTIG_BIS  "
                 "STILLGELEGT\n"
                 "nginx   1.24     paket  -           -          -           -            "
                 "2026-02-01 00:00:00\n"
                 "nginx   1.26     paket  -           -          BSD-2       -            -\n"},
        ListCase{"articles without the word stay live only",
                 {"artikel", "list"},
                 "DIENST  VERSION  ART    HERSTELLER  LIEFERANT  LIZENZ_TYP  GUELTIG_BIS\n"
                 "nginx   1.26     paket  -           -          BSD-2       -\n"},
        ListCase{"stored items",
                 {"lager", "list", "--stillgelegte"},
                 "ID            DIENST  VERSION  SPEICHER_ART  HASH  GROESSE  VERWEIS  DATEN  "
                 "STILLGELEGT\n"
                 "l2bbbbbbbbbb  nginx   1.24     mirror        cd34  -        -        -      "
                 "2026-02-01 00:00:00\n"
                 "l1aaaaaaaaaa  nginx   1.26     datei         ab12  3        -        -      -\n"},
        ListCase{"actions filtered",
                 {"deploy", "list", "aktion=a*", "--stillgelegte"},
                 "AKTION  BESCHREIBUNG  STILLGELEGT\n"
                 "apt     weg           2026-02-01 00:00:00\n"},
        ListCase{"actions",
                 {"deploy", "list", "--stillgelegte"},
                 "AKTION   BESCHREIBUNG  STILLGELEGT\n"
                 "apt      weg           2026-02-01 00:00:00\n"
                 "restart  -             -\n"},
        ListCase{"json carries the mark",
                 {"verkaeufer", "list", "--json", "--stillgelegte", "name=P*"},
                 "[\n {\n  \"erstellt_am\": \"2026-01-01 00:00:00\",\n"
                 "  \"geaendert_am\": \"2026-02-01 00:00:00\",\n"
                 "  \"geloescht_am\": \"2026-02-01 00:00:00\",\n  \"id\": \"k2\",\n"
                 "  \"kommentar\": \"weg\",\n  \"name\": \"Pleite\"\n }\n]\n"}),
    NameFromWhat());

// --alle keeps its meaning beside --stillgelegte: 20 operations, 5 of them
// retired, list 15 without it and all 20 with it.
TEST_F(CliTest, RetiredOperationsKeepTheLimitUnlessAll) {
  // Built on plain CliTest, without kRows, because the counts below hold only if these 20
  // operations are the only ones.
  InitStore();
  std::string sql;
  // Starting at 10 keeps k at two digits, so it serves both as id and as a valid minute: v10 is
  // from 08:10, v29 from 08:29, and a higher number is always newer.
  for (int k = 10; k < 30; ++k) {
    // Multiples of 4 are retired: 12, 16, 20, 24 and 28. Status and host are left out on purpose
    // of the row checked below, which shows "laufend" and "-" for them.
    sql += "INSERT INTO vorgang (id,typ,dienst,admin,erstellt_am,geloescht_am) VALUES ('v" +
           std::to_string(k) + "','update','svc','jo','2026-03-01 08:" + std::to_string(k) +
           ":00'," + (k % 4 == 0 ? "'2026-04-01 00:00:00'" : "NULL") + ");";
  }
  SqlExec(db(), sql);
  // Counts the heading as well, hence the "1 +" in the checks. It equals the number of rows only
  // because no value here holds a line feed.
  const auto lines = [](const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
  };
  // The limit counts live and retired rows together: the 15 newest are v29 down to v15, of which
  // 28, 24, 20 and 16 are retired.
  CliResult limited = Run({"vorgang", "list", "--stillgelegte"});
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(lines(limited.out), 1 + 15);
  EXPECT_NE(limited.out.find("v29 "), std::string::npos);
  // v14 is the first one past the limit. It is live, so only the limit can have kept it out.
  EXPECT_EQ(limited.out.find("v14 "), std::string::npos);
  CliResult all = Run({"vorgang", "list", "--alle", "--stillgelegte"});
  EXPECT_EQ(lines(all.out), 1 + 20);
  // v12 is both retired and older than v15, so it shows up only when the limit is lifted and
  // retired rows are asked for.
  EXPECT_NE(all.out.find("v12  update  svc     laufend  -     2026-03-01 08:12  2026-04-01"),
            std::string::npos)
      << all.out;
  // Here 15 is the number of live rows, 20 less the 5 retired, and not the limit: --alle by itself
  // must not bring retired rows in.
  CliResult live = Run({"vorgang", "list", "--alle"});
  EXPECT_EQ(lines(live.out), 1 + 15);
}

}  // namespace
}  // namespace korvane::test
