// Changing and retiring hosts, secret references and master data from the
// command line: each change lands on the live row its name stands for, with
// a change time later than before and nothing else touched, and a sync
// carries it; each refusal changes nothing. Also "host show".
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/change_cases.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

// Created at kT0, last changed at kT (so every change must be later).
const std::string kT0 = "2025-01-01 00:00:00", kT = "2025-06-01 00:00:00";

// Hosts 1 (web-01) and 2 (db-01), 3 retired (alt); references 5 on web-01,
// 6 and 0 without host with one name (6 created first); manufacturers 9 and
// 4 named Supermicro (9 created first), 7 retired; a supplier and a seller.
const std::string kBase = R"sql(
INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar,erstellt_am,geaendert_am) VALUES
  ('11111111111111111111111111111111','web-01','amd64','debian12','web','10.8.0.1','203.0.113.10',
   'Rack 3','2025-01-01 00:00:00','2025-06-01 00:00:00'),
  ('22222222222222222222222222222222','db-01','arm64','debian12',NULL,NULL,NULL,NULL,
   '2025-01-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am,geloescht_am) VALUES
  ('33333333333333333333333333333333','alt','amd64','x','2025-01-01 00:00:00','2025-06-01 00:00:00',
   '2025-06-01 00:00:00');
INSERT INTO secret_ref (id,host_id,dienst,name,zweck,speicher,erstellt_am,geaendert_am) VALUES
  ('55555555555555555555555555555555','11111111111111111111111111111111','postgres','app-login',
   'DB-Zugang','vault:kv/pg','2025-01-01 00:00:00','2025-06-01 00:00:00'),
  ('66666666666666666666666666666666',NULL,'smtp','relay',NULL,'keepass:Mail',
   '2025-01-01 00:00:00','2025-06-01 00:00:00'),
  ('00000000000000000000000000000000',NULL,'smtp','relay',NULL,'keepass:Alt',
   '2025-02-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO hersteller (id,name,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
  ('99999999999999999999999999999999','Supermicro','erst','2025-01-01 00:00:00','2025-06-01 00:00:00',NULL),
  ('44444444444444444444444444444444','Supermicro','zweit','2025-02-01 00:00:00','2025-06-01 00:00:00',NULL),
  ('77777777777777777777777777777777','Gone',NULL,'2025-01-01 00:00:00','2025-06-01 00:00:00',
   '2025-06-01 00:00:00');
INSERT INTO lieferant (id,name,erstellt_am,geaendert_am) VALUES
  ('88888888888888888888888888888888','Nordlicht','2025-01-01 00:00:00','2025-06-01 00:00:00');
INSERT INTO verkaeufer (id,name,kommentar,erstellt_am,geaendert_am) VALUES
  ('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa','Nordhandel','Rahmenvertrag','2025-01-01 00:00:00',
   '2025-06-01 00:00:00');
)sql";

// The state of one row: the given columns, then whether its change time is
// later than kT and not later than now, whether it is live, and whether a
// deletion mark equals its change time, then erstellt_am.
std::string RowQuery(const std::string& table, const std::string& columns, char id) {
  // The checks come out as 0 or 1, so a change time that differs from run to run can be compared
  // as fixed text: a row changed and still live gives 1|1|-|. Times in this form sort as text in
  // the order of time, which makes the comparisons valid. The lower bound is written out and must
  // stay equal to kT; the upper one is the clock when the query runs, after the command. For a
  // live row the equality is NULL, which COALESCE turns into a dash.
  return "SELECT " + columns +
         ", geaendert_am > '2025-06-01 00:00:00' AND geaendert_am <= datetime('now'),"
         " geloescht_am IS NULL, COALESCE(geloescht_am = geaendert_am, '-'), erstellt_am FROM " +
         table + " WHERE id = '" + Id(id) + "'";
}
// The tail of RowQuery's row for a row changed and live, and for one retired.
const std::string kChanged = "1|1|-|" + kT0 + "|\n";
// Each value is followed by a bar in the text compared, so an expected row is its column values,
// each with a bar, then one of these tails. A row left alone has no tail here; it reads 0|1|-| and
// its creation time.
const std::string kRetired = "1|0|1|" + kT0 + "|\n";

std::string Error(const std::string& message) { return "fehler: " + message + "\n"; }

// The change cases of every record kind run on copies of kBase.
class InventoryChange : public ChangeCaseTest {
 protected:
  // ChangeCaseTest takes the contents of the test's store from here. The host, secret reference
  // and master data suites share this class; HostRetire has an override of its own with more rows.
  std::string BaseSql() const override { return kBase; }
};

// An entry holds a title, the command's words, its standard output, its error output, a query to
// run afterwards with the rows it must give, and the number of rows the change touches. rm of
// web-01 counts 2, the host and its reference; a host without references counts 1. Refusals end
// after the error text.
std::vector<ChangeCase> HostChangeCases() {
  const std::string kHostColumns = "name, arch, os, rolle, vpn_ip, public_ip, kommentar";
  // web-01 as kBase fills it, in the order of kHostColumns; the three must be changed together.
  const std::string kWeb01 = "web-01|amd64|debian12|web|10.8.0.1|203.0.113.10|Rack 3|";
  // Part of the refusal's text, so its order counts. id is not in it and is refused with the same
  // message as an unknown field.
  const std::string kFields = "(name|arch|os|rolle|vpn_ip|public_ip|kommentar)";
  // A new name is checked against other live hosts only. alt is free because its holder is
  // retired; web-01 may be renamed to web-01, which still counts as a change and gets a new change
  // time; db-01 is refused and the message gives the id that holds it. The success message shows
  // the name after the change. An empty text clears an optional field to NULL but is refused for
  // name, arch and os.
  return {
      {"rm",
       {"host", "rm", "web-01"},
       "Host entfernt: web-01 (" + ShortId('1') +
           ")\nSecret-Referenz entfernt: postgres/app-login (" + ShortId('5') + ")\n",
       "",
       RowQuery("host", kHostColumns, '1'),
       kWeb01 + kRetired,
       2},
      {"rm of a host without references",
       {"host", "rm", "db-01"},
       "Host entfernt: db-01 (" + ShortId('2') + ")\n",
       "",
       RowQuery("host", "name", '2') + " UNION ALL " + RowQuery("secret_ref", "name", '5'),
       "db-01|" + kRetired + "app-login|0|1|-|" + kT0 + "|\n",
       1},
      {"set os",
       {"host", "set", "web-01", "os", "debian13"},
       "Host geaendert: web-01 (" + ShortId('1') + ")\n",
       "",
       RowQuery("host", kHostColumns, '1'),
       "web-01|amd64|debian13|web|10.8.0.1|203.0.113.10|Rack 3|" + kChanged,
       1},
      {"set arch",
       {"host", "set", "web-01", "arch", "aarch64"},
       "Host geaendert: web-01 (" + ShortId('1') + ")\n",
       "",
       RowQuery("host", "arch", '1'),
       "aarch64|" + kChanged,
       1},
      {"an empty optional value clears it",
       {"host", "set", "web-01", "public_ip", ""},
       "Host geaendert: web-01 (" + ShortId('1') + ")\n",
       "",
       RowQuery("host", "rolle, public_ip, kommentar", '1'),
       "web|NULL|Rack 3|" + kChanged,
       1},
      {"set kommentar",
       {"host", "set", "db-01", "kommentar", "RAM getauscht"},
       "Host geaendert: db-01 (" + ShortId('2') + ")\n",
       "",
       RowQuery("host", "kommentar", '2'),
       "RAM getauscht|" + kChanged,
       1},
      {"rename",
       {"host", "set", "web-01", "name", "web-02"},
       "Host geaendert: web-02 (" + ShortId('1') + ")\n",
       "",
       RowQuery("host", "name", '1'),
       "web-02|" + kChanged,
       1},
      {"rename onto the name of a retired host",
       {"host", "set", "db-01", "name", "alt"},
       "Host geaendert: alt (" + ShortId('2') + ")\n",
       "",
       RowQuery("host", "name", '2'),
       "alt|" + kChanged,
       1},
      {"rename onto its own name",
       {"host", "set", "web-01", "name", "web-01"},
       "Host geaendert: web-01 (" + ShortId('1') + ")\n",
       "",
       RowQuery("host", "name", '1'),
       "web-01|" + kChanged,
       1},
      {"rename onto a live host's name",
       {"host", "set", "web-01", "name", "db-01"},
       "",
       Error("host \"db-01\" gibt es schon (" + ShortId('2') + ")")},
      {"unknown field",
       {"host", "set", "web-01", "farbe", "rot"},
       "",
       Error("feld \"farbe\" ungueltig " + kFields)},
      {"a field that is not settable",
       {"host", "set", "web-01", "id", "x"},
       "",
       Error("feld \"id\" ungueltig " + kFields)},
      {"empty name",
       {"host", "set", "web-01", "name", ""},
       "",
       Error("feld \"name\" darf nicht leer sein")},
      {"empty arch",
       {"host", "set", "web-01", "arch", ""},
       "",
       Error("feld \"arch\" darf nicht leer sein")},
      {"empty os",
       {"host", "set", "web-01", "os", ""},
       "",
       Error("feld \"os\" darf nicht leer sein")},
      {"bad arch",
       {"host", "set", "web-01", "arch", "ARM64"},
       "",
       Error("arch \"ARM64\" ungueltig (amd64|arm64|aarch64)")},
      {"unknown host", {"host", "rm", "web-99"}, "", Error("host \"web-99\" nicht gefunden")},
      {"already retired", {"host", "rm", "alt"}, "", Error("host \"alt\" nicht gefunden")},
      {"a retired host is not changed",
       {"host", "set", "alt", "os", "y"},
       "",
       Error("host \"alt\" nicht gefunden")},
      {"rm without name", {"host", "rm"}, "", Error("usage: host rm <name>")},
      {"set without value",
       {"host", "set", "web-01", "os"},
       "",
       Error("usage: host set <name> <feld> <wert>")},
      {"show without name", {"host", "show"}, "", Error("usage: host show <name>")},
      {"show of a retired host", {"host", "show", "alt"}, "", Error("host \"alt\" nicht gefunden")},
      {"an unknown word still", {"host", "drop", "web-01"}, "", Error("unbekannt: host drop")},
  };
}

using HostChange = InventoryChange;
// The alias gives gtest a suite name of its own for the shared class. Under one name Case would be
// defined twice and the tables would fall into one suite.
TEST_P(HostChange, Case) { CheckChangeCase(); }
INSTANTIATE_TEST_SUITE_P(Table, HostChange, ::testing::ValuesIn(HostChangeCases()), NameFromWhat());

// A reference is found by host, service and name, where an empty first word means without host.
// smtp/relay stands twice there, so a command must take row 6, created on 2025-01-01, before row 0
// of 2025-02-01, although 0 comes first by id.
std::vector<ChangeCase> SecretChangeCases() {
  const std::string kColumns = "zweck, speicher, rotiert_am, kommentar";
  // Reference 5 in the order of kColumns, with neither rotation time nor comment. SQL's NULL
  // appears as the word NULL.
  const std::string kLogin = "DB-Zugang|vault:kv/pg|NULL|NULL|";
  // rotiert accepts a time only in the store's exact form and only if the calendar has it:
  // 2026-02-31 10:00:00 has the right shape but no such day, and a fraction of a second is one
  // part too many. The accepted time goes to rotiert_am, while geaendert_am takes its own, which
  // is why that row still ends in kChanged. Leaving the time out is tested in ChangeTime, as its
  // output follows the clock. Of the fields that can be set, speicher may not be emptied.
  return {
      {"rm",
       {"secret", "rm", "web-01", "postgres", "app-login"},
       "Secret-Referenz entfernt: postgres/app-login (" + ShortId('5') + ")\n",
       "",
       RowQuery("secret_ref", kColumns, '5'),
       kLogin + kRetired,
       1},
      {"rm without host: the reference created first",
       {"secret", "rm", "", "smtp", "relay"},
       "Secret-Referenz entfernt: smtp/relay (" + ShortId('6') + ")\n",
       "",
       "SELECT id, geloescht_am IS NULL FROM secret_ref WHERE dienst = 'smtp' ORDER BY id",
       Id('0') + "|1|\n" + Id('6') + "|0|\n",
       1},
      {"rotiert at a time",
       {"secret", "rotiert", "web-01", "postgres", "app-login", "2026-01-02 03:04:05"},
       "Secret-Referenz rotiert: postgres/app-login am 2026-01-02 03:04:05 (" + ShortId('5') +
           ")\n",
       "",
       RowQuery("secret_ref", kColumns, '5'),
       "DB-Zugang|vault:kv/pg|2026-01-02 03:04:05|NULL|" + kChanged,
       1},
      {"set speicher",
       {"secret", "set", "web-01", "postgres", "app-login", "speicher", "vault:kv/neu"},
       "Secret-Referenz geaendert: postgres/app-login (" + ShortId('5') + ")\n",
       "",
       RowQuery("secret_ref", kColumns, '5'),
       "DB-Zugang|vault:kv/neu|NULL|NULL|" + kChanged,
       1},
      {"an empty zweck clears it",
       {"secret", "set", "web-01", "postgres", "app-login", "zweck", ""},
       "Secret-Referenz geaendert: postgres/app-login (" + ShortId('5') + ")\n",
       "",
       RowQuery("secret_ref", kColumns, '5'),
       "NULL|vault:kv/pg|NULL|NULL|" + kChanged,
       1},
      {"set kommentar",
       {"secret", "set", "", "smtp", "relay", "kommentar", "Relay der Firma"},
       "Secret-Referenz geaendert: smtp/relay (" + ShortId('6') + ")\n",
       "",
       RowQuery("secret_ref", kColumns, '6'),
       "NULL|keepass:Mail|NULL|Relay der Firma|" + kChanged,
       1},
      {"a time that is no store time",
       {"secret", "rotiert", "web-01", "postgres", "app-login", "gestern"},
       "",
       Error("zeit \"gestern\" ungueltig (YYYY-MM-DD HH:MM:SS)")},
      {"a day the month does not have",
       {"secret", "rotiert", "web-01", "postgres", "app-login", "2026-02-31 10:00:00"},
       "",
       Error("zeit \"2026-02-31 10:00:00\" ungueltig (YYYY-MM-DD HH:MM:SS)")},
      {"a time with a fraction",
       {"secret", "rotiert", "web-01", "postgres", "app-login", "2026-01-02 03:04:05.5"},
       "",
       Error("zeit \"2026-01-02 03:04:05.5\" ungueltig (YYYY-MM-DD HH:MM:SS)")},
      {"empty speicher",
       {"secret", "set", "web-01", "postgres", "app-login", "speicher", ""},
       "",
       Error("feld \"speicher\" darf nicht leer sein")},
      {"a field that is not settable",
       {"secret", "set", "web-01", "postgres", "app-login", "name", "x"},
       "",
       Error("feld \"name\" ungueltig (speicher|zweck|kommentar)")},
      {"unknown reference",
       {"secret", "rm", "web-01", "postgres", "nope"},
       "",
       Error("secret_ref \"postgres/nope\" auf host \"web-01\" nicht gefunden")},
      {"a reference without host is not one on a host",
       {"secret", "rm", "web-01", "smtp", "relay"},
       "",
       Error("secret_ref \"smtp/relay\" auf host \"web-01\" nicht gefunden")},
      {"unknown host",
       {"secret", "rotiert", "web-99", "postgres", "app-login"},
       "",
       Error("host \"web-99\" nicht gefunden")},
      {"rm with too few words",
       {"secret", "rm", "web-01", "postgres"},
       "",
       Error("usage: secret rm <host> <dienst> <name>")},
      {"rotiert with too few words",
       {"secret", "rotiert", "web-01", "postgres"},
       "",
       Error("usage: secret rotiert <host> <dienst> <name> [zeit]")},
      {"set with too few words",
       {"secret", "set", "web-01", "postgres", "app-login", "zweck"},
       "",
       Error("usage: secret set <host> <dienst> <name> <feld> <wert>")},
  };
}

using SecretChange = InventoryChange;
TEST_P(SecretChange, Case) { CheckChangeCase(); }
INSTANTIATE_TEST_SUITE_P(Table, SecretChange, ::testing::ValuesIn(SecretChangeCases()),
                         NameFromWhat());

// Besides kBase: db-04 with three live references (one changed ahead of
// the clock) and a retired one; db-09 retired with live references ssh/root
// and ntp/key, as a merge may leave them, and db-09 live again with its own
// ssh/root; a live reference ssh/root left on the retired host alt.
std::string RetireBase() {
  // d1 and d2 share the name db-09: d1 is the retired host, d2 the live one, created a month
  // later.
  const std::string b = Id('b'), d1 = Id("d1"), d2 = Id("d2");
  // Builds one insert. key is service/name. changed gets its quotes here, but retired goes into
  // the SQL as it stands, so a caller passes NULL or a time with quotes of its own.
  auto ref = [](const std::string& id, const std::string& host, const std::string& key,
                const std::string& changed, const std::string& retired) {
    // A key needs its slash: without one find gives npos, npos + 1 is 0, and both columns would
    // get the whole text.
    const size_t slash = key.find('/');
    return "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,erstellt_am,geaendert_am,"
           "geloescht_am) VALUES ('" +
           id + "','" + host + "','" + key.substr(0, slash) + "','" + key.substr(slash + 1) +
           "','v','" + kT0 + "','" + changed + "'," + retired + ");\n";
  };
  // kBase comes first because e4 hangs on its host alt, and the new hosts come before the
  // references that name them. e1 and e3 have the same service and name under the same host name,
  // one on the retired host and one on the live, so a lookup by name alone has two candidates.
  return kBase +
         "INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am,geloescht_am) VALUES ('" + b +
         "','db-04','amd64','x','" + kT0 + "','" + kT + "',NULL), ('" + d1 +
         "','db-09','amd64','x','" + kT0 + "','" + kT + "','" + kT + "'), ('" + d2 +
         "','db-09','amd64','x','2025-02-01 00:00:00','" + kT + "',NULL);\n" +
         ref(Id("c1"), b, "postgres/app_user", kT, "NULL") +
         ref(Id("c2"), b, "mysql/zeta", "2999-01-01 00:00:00", "NULL") +
         ref(Id("c3"), b, "mysql/alpha", kT, "NULL") +
         ref(Id("c4"), b, "mysql/alt", kT, "'" + kT + "'") +
         ref(Id("e1"), d1, "ssh/root", kT, "NULL") + ref(Id("e2"), d1, "ntp/key", kT, "NULL") +
         ref(Id("e3"), d2, "ssh/root", kT, "NULL") + ref(Id("e4"), Id('3'), "ssh/root", kT, "NULL");
}

class HostRetire : public ChangeCaseTest {
 protected:
  std::string BaseSql() const override { return RetireBase(); }
};

std::vector<ChangeCase> HostRetireCases() {
  // The program shows an id by its first twelve characters; the ids made from two characters are
  // cut by hand here.
  auto line = [](const std::string& key, const std::string& id) {
    return "Secret-Referenz entfernt: " + key + " (" + id.substr(0, 12) + ")\n";
  };
  // Change and deletion times of a row.
  auto times = [](const std::string& table, const std::string& where) {
    // Reads the times themselves instead of RowQuery's checks, whose bound of not later than now
    // would give 0 for a time in 2999.
    return "SELECT id, geaendert_am, COALESCE(geloescht_am, '-') FROM " + table + " WHERE " + where;
  };
  // The host and its references get one change time, which must be later than each of theirs
  // before: c2 stood at 2999-01-01 00:00:00, so it becomes one second more for the host, c1, c2
  // and c3. c4 was retired already, keeps kT in both columns, and is not among the 4 rows counted.
  const std::string ahead = "2999-01-01 00:00:01|2999-01-01 00:00:01|\n";
  // A lookup tries the live host of the name first and then the retired ones. db-09 ssh/root gives
  // e3 on the live d2, not e1 on d1; db-09 ntp/key is missing on d2 and gives e2 on d1; alt exists
  // only as a retired host and still gives e4. When nothing is found, the message depends on the
  // name: with a live host the reference is reported missing, without one the host is.
  return {
      {"rm retires the live references with one change time, by service then name",
       {"host", "rm", "db-04"},
       "Host entfernt: db-04 (" + ShortId('b') + ")\n" + line("mysql/alpha", Id("c3")) +
           line("mysql/zeta", Id("c2")) + line("postgres/app_user", Id("c1")),
       "",
       times("host", "name = 'db-04'") + " UNION ALL " +
           times("secret_ref", "host_id = '" + Id('b') + "'") + " ORDER BY 1",
       Id('b') + "|" + ahead + Id("c1") + "|" + ahead + Id("c2") + "|" + ahead + Id("c3") + "|" +
           ahead + Id("c4") + "|" + kT + "|" + kT + "|\n",
       4},
      {"secret rm reaches a reference left on a retired host of the name",
       {"secret", "rm", "db-09", "ntp", "key"},
       line("ntp/key", Id("e2")),
       "",
       "SELECT id, COALESCE(geloescht_am = geaendert_am, '-'), geaendert_am > '" + kT +
           "' FROM secret_ref WHERE host_id = '" + Id("d1") + "' ORDER BY id",
       Id("e1") + "|-|0|\n" + Id("e2") + "|1|1|\n",
       1},
      {"the live host's reference comes before one left on a retired host",
       {"secret", "set", "db-09", "ssh", "root", "zweck", "neu"},
       "Secret-Referenz geaendert: ssh/root (" + Id("e3").substr(0, 12) + ")\n",
       "",
       "SELECT id, COALESCE(zweck, '-') FROM secret_ref WHERE name = 'root' ORDER BY id",
       Id("e1") + "|-|\n" + Id("e3") + "|neu|\n" + Id("e4") + "|-|\n",
       1},
      {"secret rotiert reaches a reference on a host that is retired only",
       {"secret", "rotiert", "alt", "ssh", "root", "2024-02-29 12:00:00"},
       "Secret-Referenz rotiert: ssh/root am 2024-02-29 12:00:00 (" + Id("e4").substr(0, 12) +
           ")\n",
       "",
       "SELECT id, COALESCE(rotiert_am, '-') FROM secret_ref WHERE name = 'root' ORDER BY id",
       Id("e1") + "|-|\n" + Id("e3") + "|-|\n" + Id("e4") + "|2024-02-29 12:00:00|\n",
       1},
      {"no such reference on a host that is retired only",
       {"secret", "rm", "alt", "ssh", "nope"},
       "",
       Error("host \"alt\" nicht gefunden")},
      {"no such reference on a live host nor on a retired one",
       {"secret", "rm", "db-09", "ssh", "nope"},
       "",
       Error("secret_ref \"ssh/nope\" auf host \"db-09\" nicht gefunden")},
  };
}

TEST_P(HostRetire, Case) { CheckChangeCase(); }
INSTANTIATE_TEST_SUITE_P(Table, HostRetire, ::testing::ValuesIn(HostRetireCases()), NameFromWhat());

// A name need not be unique among master data. Two live manufacturers are called Supermicro, and a
// command takes 9, created on 2025-01-01, although 4 comes first by id; the other row stays.
std::vector<ChangeCase> StammdatenChangeCases() {
  // The first query reads both rows named Supermicro. Row 4 must give 0|1|-|: not changed, live
  // and without a deletion mark. After a rename the message shows the new name, as for hosts.
  return {
      {"rm: the entry created first, though another sorts first by id",
       {"hersteller", "rm", "Supermicro"},
       "hersteller entfernt: Supermicro (" + ShortId('9') + ")\n",
       "",
       RowQuery("hersteller", "name, kommentar", '9') + " UNION ALL " +
           RowQuery("hersteller", "name, kommentar", '4'),
       "Supermicro|erst|" + kRetired + "Supermicro|zweit|0|1|-|2025-02-01 00:00:00|\n",
       1},
      {"rename",
       {"hersteller", "set", "Supermicro", "name", "Super Micro"},
       "hersteller geaendert: Super Micro (" + ShortId('9') + ")\n",
       "",
       RowQuery("hersteller", "name, kommentar", '9'),
       "Super Micro|erst|" + kChanged,
       1},
      {"set kommentar",
       {"lieferant", "set", "Nordlicht", "kommentar", "liefert <48h>"},
       "lieferant geaendert: Nordlicht (" + ShortId('8') + ")\n",
       "",
       RowQuery("lieferant", "name, kommentar", '8'),
       "Nordlicht|liefert <48h>|" + kChanged,
       1},
      {"an empty kommentar clears it",
       {"verkaeufer", "set", "Nordhandel", "kommentar", ""},
       "verkaeufer geaendert: Nordhandel (" + ShortId('a') + ")\n",
       "",
       RowQuery("verkaeufer", "name, kommentar", 'a'),
       "Nordhandel|NULL|" + kChanged,
       1},
      {"rm of a seller",
       {"verkaeufer", "rm", "Nordhandel"},
       "verkaeufer entfernt: Nordhandel (" + ShortId('a') + ")\n",
       "",
       RowQuery("verkaeufer", "name, kommentar", 'a'),
       "Nordhandel|Rahmenvertrag|" + kRetired,
       1},
      {"empty name",
       {"hersteller", "set", "Supermicro", "name", ""},
       "",
       Error("feld \"name\" darf nicht leer sein")},
      {"unknown field",
       {"lieferant", "set", "Nordlicht", "ort", "Kiel"},
       "",
       Error("feld \"ort\" ungueltig (name|kommentar)")},
      {"already retired",
       {"hersteller", "rm", "Gone"},
       "",
       Error("hersteller \"Gone\" nicht gefunden")},
      {"each kind looks in its own table",
       {"lieferant", "rm", "Supermicro"},
       "",
       Error("lieferant \"Supermicro\" nicht gefunden")},
      {"rm without name", {"verkaeufer", "rm"}, "", Error("usage: verkaeufer rm <name>")},
      {"set with too few words",
       {"lieferant", "set", "Nordlicht", "name"},
       "",
       Error("usage: lieferant set <name> <feld> <wert>")},
  };
}

using StammdatenChange = InventoryChange;
TEST_P(StammdatenChange, Case) { CheckChangeCase(); }
INSTANTIATE_TEST_SUITE_P(Table, StammdatenChange, ::testing::ValuesIn(StammdatenChangeCases()),
                         NameFromWhat());

// A row whose change time is ahead of the clock (it came from a peer whose
// clock runs ahead) still gets a later one: a second past it, every time.
TEST(ChangeTime, AlwaysPastThePreviousOne) {
  TempDir dir, peer;
  RunOptions options{dir.path(), "", {}};
  ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  // The row's time is set far ahead of the clock. A change stamped with the clock would look older
  // than the state it replaces.
  SqlExec(dir / "korvane.db",
          kBase + "UPDATE host SET geaendert_am = '2999-01-01 00:00:00' WHERE name = 'web-01';");
  // The copy must be taken before the changes; a later one would leave the sync nothing to carry.
  CopyStore(dir / "korvane.db", peer.path());
  // The row is found by name even after rm, since retiring only marks it.
  const std::string state =
      "SELECT os, geaendert_am, COALESCE(geloescht_am, '-'), erstellt_am FROM host WHERE name = "
      "'web-01'";
  EXPECT_EQ(RunKorvane({"host", "set", "web-01", "os", "debian13"}, options).status, 0);
  // The time is one second past the row's previous one, not past the clock, and the next two
  // changes count on from there.
  EXPECT_EQ(SqlText(dir / "korvane.db", state), "debian13|2999-01-01 00:00:01|-|" + kT0 + "|\n");
  EXPECT_EQ(RunKorvane({"host", "set", "web-01", "os", "debian14"}, options).status, 0);
  EXPECT_EQ(SqlText(dir / "korvane.db", state), "debian14|2999-01-01 00:00:02|-|" + kT0 + "|\n");
  EXPECT_EQ(RunKorvane({"host", "rm", "web-01"}, options).status, 0);
  EXPECT_EQ(SqlText(dir / "korvane.db", state),
            "debian14|2999-01-01 00:00:03|2999-01-01 00:00:03|" + kT0 + "|\n");
  // The peer holds the copy from before the three changes; the sync brings it
  // the last, and the retirement of web-01's reference.
  CliResult sync = RunKorvane({"sync", peer / "korvane.db"}, options);
  // herein counts what came from the peer, hinaus what went to it, new rows before the slash and
  // changed ones after. The three changes left one changed host row, and rm retired reference 5,
  // which makes 2 and no new row.
  EXPECT_EQ(sync.out,
            "Sync mit " + (peer / "korvane.db") + ":  herein +0/~0  \u00b7  hinaus +0/~2\n")
      << sync.err;
  EXPECT_EQ(SqlText(peer / "korvane.db", "SELECT os, geaendert_am FROM host WHERE name = 'web-01'"),
            "debian14|2999-01-01 00:00:03|\n");

  // Without a time, "rotiert" takes the clock's.
  const std::string before = *SqlValue(dir / "korvane.db", "SELECT datetime('now')");
  CliResult r = RunKorvane({"secret", "rotiert", "", "smtp", "relay"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string rotiert = *SqlValue(
      dir / "korvane.db", "SELECT rotiert_am FROM secret_ref WHERE id = '" + Id('6') + "'");
  EXPECT_EQ(r.out,
            "Secret-Referenz rotiert: smtp/relay am " + rotiert + " (" + ShortId('6') + ")\n");
  // The clock is read before and after the command, so the check holds even when the second
  // changes while it runs.
  EXPECT_GE(rotiert, before);
  EXPECT_LE(rotiert, *SqlValue(dir / "korvane.db", "SELECT datetime('now')"));
}

TEST(HostShow, EveryFieldItsSecretsAndLatestOperations) {
  TempDir dir;
  RunOptions options{dir.path(), "", {}};
  ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  // Six live operations on web-01 (the oldest is not shown), a retired one,
  // and one on another host; a retired secret reference.
  std::string sql = kBase;
  // i goes into the id and the day: b1 to b6 filled up to 32 characters, 2025-03-01 to 2025-03-06.
  // A higher i is thus the later one, and the list of five must leave out b1. i must stay one
  // digit, or ids and dates lose their form.
  for (int i = 1; i <= 6; ++i) {
    sql += "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,erstellt_am) VALUES ('b" +
           std::to_string(i) + std::string(31, '0') + "','update','dienst-" + std::to_string(i) +
           "','jo','laufend','" + Id('1') + "','2025-03-0" + std::to_string(i) + " 10:00:00');\n";
  }
  // The retired operation on web-01 and the one on db-01 are dated April, later than those of the
  // loop, so either would stand at the top if it were not left out. The retired reference would
  // show as a second line beside postgres.
  sql += "INSERT INTO vorgang (id,typ,dienst,admin,host_id,erstellt_am,geloescht_am) VALUES ('c" +
         std::string(31, '0') + "','install','geloescht','jo','" + Id('1') +
         "','2025-04-01 00:00:00','2025-04-01 00:00:00');\n"
         "INSERT INTO vorgang (id,typ,dienst,admin,host_id,erstellt_am) VALUES ('d" +
         std::string(31, '0') + "','install','anderer','jo','" + Id('2') +
         "','2025-04-01 00:00:00');\n"
         "INSERT INTO secret_ref (id,host_id,dienst,name,speicher,erstellt_am,geloescht_am) VALUES "
         "('" +
         Id('e') + "','" + Id('1') +
         "','ssh','alt','x','2025-01-01 00:00:00','2025-01-02 00:00:00');\n";
  SqlExec(dir / "korvane.db", sql);

  CliResult r = RunKorvane({"host", "show", "web-01"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // Three parts with blank lines between them, each aligned by itself. The host's id and times are
  // shown in full, while an operation's id is cut to eight characters and its time to the minute;
  // operations come latest first. The reference has no rotation time, shown as a dash.
  EXPECT_EQ(r.out,
            "NAME       web-01\n"
            "ID         " +
                Id('1') +
                "\n"
                "ARCH       amd64\n"
                "OS         debian12\n"
                "ROLLE      web\n"
                "VPN_IP     10.8.0.1\n"
                "PUBLIC_IP  203.0.113.10\n"
                "KOMMENTAR  Rack 3\n"
                "ERSTELLT   2025-01-01 00:00:00\n"
                "GEAENDERT  2025-06-01 00:00:00\n"
                "\n"
                "DIENST    NAME       ZWECK      SPEICHER     ROTIERT\n"
                "postgres  app-login  DB-Zugang  vault:kv/pg  -\n"
                "\n"
                "ID        TYP     DIENST    STATUS   WANN\n"
                "b6000000  update  dienst-6  laufend  2025-03-06 10:00\n"
                "b5000000  update  dienst-5  laufend  2025-03-05 10:00\n"
                "b4000000  update  dienst-4  laufend  2025-03-04 10:00\n"
                "b3000000  update  dienst-3  laufend  2025-03-03 10:00\n"
                "b2000000  update  dienst-2  laufend  2025-03-02 10:00\n");

  r = RunKorvane({"host", "show", "db-01"}, options);
  // Fields that are NULL show a dash. Without references the heading stays and a note follows it,
  // so its columns are only as wide as the heading's own words. The operation was inserted without
  // a status, and laufend is what such a row shows.
  EXPECT_EQ(r.out,
            "NAME       db-01\n"
            "ID         " +
                Id('2') +
                "\n"
                "ARCH       arm64\n"
                "OS         debian12\n"
                "ROLLE      -\n"
                "VPN_IP     -\n"
                "PUBLIC_IP  -\n"
                "KOMMENTAR  -\n"
                "ERSTELLT   2025-01-01 00:00:00\n"
                "GEAENDERT  2025-06-01 00:00:00\n"
                "\n"
                "DIENST  NAME  ZWECK  SPEICHER  ROTIERT\n"
                "(keine Secret-Referenzen)\n"
                "\n"
                "ID        TYP      DIENST   STATUS   WANN\n"
                "d0000000  install  anderer  laufend  2025-04-01 00:00\n")
      << r.err;
}

}  // namespace
}  // namespace korvane::test
