// "korvane aenderungen" byte for byte over rows of every replicated table
// whose times the tests set through SQL: what changed since a day or a
// moment, newest first, each with its table, kind and readable name, the
// listing's filters and JSON form, and the refusals of a bad word.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// One row of each kind of table, each changed at its own moment in June
// 2026 but one host changed in May; the operation and its item were made
// together, a host was retired, the stored item has no reference.
constexpr const char* kRows =
    "INSERT INTO hersteller (id,name,erstellt_am,geaendert_am) VALUES "
    "('hs1','ACME','2026-05-01 00:00:00','2026-06-02 10:00:00');"
    "INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am,geloescht_am) VALUES "
    "('h1','web-01','amd64','debian12','2026-06-01 09:00:00','2026-06-01 09:00:00',NULL),"
    "('h2','web-09','amd64','debian12','2026-01-01 00:00:00','2026-06-03 08:00:00',"
    "'2026-06-03 08:00:00'),"
    "('h3','alt','amd64','debian12','2026-01-01 00:00:00','2026-05-31 23:59:59',NULL);"
    "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,erstellt_am,geaendert_am) VALUES "
    "('s1','h1','postgres','app','vault:kv/db','2026-02-01 00:00:00','2026-06-04 12:00:00');"
    "INSERT INTO vorgang (id,typ,dienst,admin,erstellt_am,geaendert_am) VALUES "
    "('ab120000000000000000000000000000','install','nginx','jo','2026-06-05 07:00:00',"
    "'2026-06-05 07:00:00');"
    "INSERT INTO vorgang_position (id,vorgang_id,reihenfolge,art,inhalt,geaendert_am) VALUES "
    "('p1','ab120000000000000000000000000000',2,'material','x','2026-06-05 07:00:00');"
    "INSERT INTO deploy (id,aktion,erstellt_am,geaendert_am) VALUES "
    "('d1','restart','2026-05-20 00:00:00','2026-06-06 00:00:00');"
    "INSERT INTO artikel (id,dienst,version,art,erstellt_am,geaendert_am) VALUES "
    "('a1','nginx','1.24','software','2026-06-07 00:00:00','2026-06-07 00:00:00');"
    "INSERT INTO lager (id,artikel_id,speicher_art,hash,erfasst_am,geaendert_am) VALUES "
    "('l1','a1','disk','deadbeefcafe0000','2026-05-01 00:00:00','2026-06-07 00:00:01');";

// Column widths follow the longest cell, with two blanks between columns: 19 characters for a
// time, 16 for "vorgang_position" and 11 for "stillgelegt". This header therefore fits only a
// listing that holds all of these. Where no host is retired, ART shrinks to the 9 of "geaendert",
// and that case spells out its own header.
constexpr const char* kHeader = "ZEIT                 TABELLE           ART          NAME\n";

// One successful run. Its filters may come in any order, and --json stands among them.
struct ListCase {
  const char* what;
  std::vector<std::string> args;  // after "aenderungen"
  // The whole of stdout, header and last newline included. It is compared exactly, so a changed
  // column width breaks a case as surely as a missing row.
  std::string out;
};

// Each case gets its own SetUp, so no listing depends on what another case ran before it.
class AenderungenTest : public CliTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  void SetUp() override {
    InitStore();
    // The tables must exist before the rows go in. Within kRows a row follows the one it names:
    // the host before its secret_ref, the operation before its item, the artikel before its lager
    // row.
    SqlExec(db(), kRows);
  }
};

// The command word is put in front here, so a case lists only what follows it. An empty listing
// must succeed as well, with status 0 and nothing on stderr.
TEST_P(AenderungenTest, Lists) {
  std::vector<std::string> args = {"aenderungen"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  CliResult r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, GetParam().out);
}

// A bare day counts from its midnight: host "alt", changed at 2026-05-31 23:59:59, misses
// seit=2026-06-01 by one second. ACME was made in May and so is "geaendert", while web-01, made on
// June 1 at 09:00, is "neu"; web-09 was made in January but shows as "stillgelegt" because
// geloescht_am is set. Hashes and operation ids are cut to 12 characters. The empty case starts
// one second after the newest row, 00:00:01. For the retired hosts, seit lets all three hosts
// through, so art alone picks web-09.
INSTANTIATE_TEST_SUITE_P(
    Cases, AenderungenTest,
    ::testing::Values(
        ListCase{
            "since a day every table newest first",
            {"seit=2026-06-01"},
            std::string(kHeader) +
                "2026-06-07 00:00:01  lager             geaendert    deadbeefcafe\n"
                "2026-06-07 00:00:00  artikel           neu          nginx 1.24\n"
                "2026-06-06 00:00:00  deploy            geaendert    restart\n"
                "2026-06-05 07:00:00  vorgang           neu          ab1200000000 install/nginx\n"
                "2026-06-05 07:00:00  vorgang_position  neu          ab1200000000 #2\n"
                "2026-06-04 12:00:00  secret_ref        geaendert    postgres/app\n"
                "2026-06-03 08:00:00  host              stillgelegt  web-09\n"
                "2026-06-02 10:00:00  hersteller        geaendert    ACME\n"
                "2026-06-01 09:00:00  host              neu          web-01\n"},
        // New means made at or after the moment: the operation made at the
        // very second is new.
        ListCase{"since a moment the rows before it are left out",
                 {"seit=2026-06-05 07:00:00"},
                 "ZEIT                 TABELLE           ART        NAME\n"
                 "2026-06-07 00:00:01  lager             geaendert  deadbeefcafe\n"
                 "2026-06-07 00:00:00  artikel           neu        nginx 1.24\n"
                 "2026-06-06 00:00:00  deploy            geaendert  restart\n"
                 "2026-06-05 07:00:00  vorgang           neu        ab1200000000 install/nginx\n"
                 "2026-06-05 07:00:00  vorgang_position  neu        ab1200000000 #2\n"},
        ListCase{"a table pattern",
                 {"tabelle=vorgang*", "seit=2026-06-01"},
                 "ZEIT                 TABELLE           ART  NAME\n"
                 "2026-06-05 07:00:00  vorgang           neu  ab1200000000 install/nginx\n"
                 "2026-06-05 07:00:00  vorgang_position  neu  ab1200000000 #2\n"},
        ListCase{"the retired hosts",
                 {"seit=2026-01-01", "tabelle=host", "art=stillgelegt"},
                 "ZEIT                 TABELLE  ART          NAME\n"
                 "2026-06-03 08:00:00  host     stillgelegt  web-09\n"},
        ListCase{"nothing since",
                 {"seit=2026-06-07 00:00:02"},
                 "ZEIT  TABELLE  ART  NAME\n(keine Aenderungen)\n"},
        ListCase{"json with every column",
                 {"--json", "seit=2026-06-03", "tabelle=host"},
                 "[\n {\n  \"art\": \"stillgelegt\",\n  \"id\": \"h2\",\n  \"name\": \"web-09\",\n"
                 "  \"tabelle\": \"host\",\n  \"zeit\": \"2026-06-03 08:00:00\"\n }\n]\n"}),
    NameFromWhat());

// Unlike a ListCase, a RefusalCase carries the command word in its args, and they are run as they
// stand.
class AenderungenRefusalTest : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AenderungenRefusalTest, Refused) {
  // The store is set up but gets no rows from kRows: the refusal must come from the word alone,
  // whatever the tables hold.
  InitStore();
  ExpectRefused(Run(GetParam().args), GetParam().err);
}

// The first day has the right shape, but February 2026 ends on the 28th, so the check must know
// the calendar and not just the pattern. The time is optional only as a whole: hours and minutes
// without seconds are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AenderungenRefusalTest,
    ::testing::Values(
        RefusalCase{"a day February lacks",
                    {"aenderungen", "seit=2026-02-30"},
                    "fehler: seit \"2026-02-30\" ungueltig (YYYY-MM-DD[ HH:MM:SS])\n"},
        RefusalCase{"a word for a day",
                    {"aenderungen", "seit=gestern"},
                    "fehler: seit \"gestern\" ungueltig (YYYY-MM-DD[ HH:MM:SS])\n"},
        RefusalCase{"a time without seconds",
                    {"aenderungen", "seit=2026-06-01 10:00"},
                    "fehler: seit \"2026-06-01 10:00\" ungueltig (YYYY-MM-DD[ HH:MM:SS])\n"},
        RefusalCase{"a field the listing lacks",
                    {"aenderungen", "farbe=rot"},
                    "fehler: unbekanntes Feld \"farbe\" (art, id, name, tabelle, zeit)\n"}),
    NameFromWhat());

// Without seit= the last seven days by the store's clock.
TEST_F(CliTest, AenderungenOfTheLastWeekByDefault) {
  // The rows of kRows have fixed dates and would drift in and out of a window that moves with the
  // clock, so this test adds its own.
  InitStore();
  // Six and eight days lie a full day to either side of the seven-day limit, so the moments that
  // pass between the insert and the run cannot move a row across it.
  SqlExec(
      db(),
      "INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am) VALUES "
      "('h1','neu-01','amd64','debian12',datetime('now','-6 days'),datetime('now','-6 days')),"
      "('h2','alt-01','amd64','debian12',datetime('now','-8 days'),datetime('now','-8 days'));");
  CliResult r = Run({"aenderungen", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The times differ on every run, so the output is searched rather than compared whole. The JSON
  // quotes make the search match the full name.
  EXPECT_NE(r.out.find("\"neu-01\""), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\"alt-01\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace korvane::test
