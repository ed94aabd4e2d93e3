// What is due, case by case: each case a few rows dated relative to now,
// the words and configuration, and the exit status and findings expected.
// Then the text form, and the refusals of the words.
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// A live host and, under each case's own rows, nothing else.
constexpr const char* kBase = R"sql(
INSERT INTO host (id,name,arch,os) VALUES ('h1','web-01','amd64','debian12');
INSERT INTO host (id,name,arch,os,geloescht_am) VALUES ('h9','alt-01','amd64','debian12','2026-01-01 00:00:00');
)sql";

// The version is quoted here, but gueltig_bis goes into the statement as it is, so the caller
// passes an SQL expression: DayIn(10), NULL, or a date with its own quotes such as '2020-05-01'.
// The service is fixed, which is why the findings read "openssl 3.0.13".
std::string Artikel(const std::string& version, const std::string& gueltig_bis) {
  return "INSERT INTO artikel (dienst,version,art,gueltig_bis) VALUES ('openssl','" + version +
         "','lizenz'," + gueltig_bis + ");";
}
// Only the name is quoted here; host, erstellt and rotiert are SQL expressions. A host of 'h1'
// leads to a finding on "web-01/pg/app", while NULL leaves the host out and gives "pg/app".
std::string Secret(const std::string& name, const std::string& host, const std::string& erstellt,
                   const std::string& rotiert) {
  return "INSERT INTO secret_ref (host_id,dienst,name,speicher,erstellt_am,rotiert_am) VALUES (" +
         host + ",'pg','" + name + "','vault'," + erstellt + "," + rotiert + ");";
}
// Every row hangs on host h1, so kBase has to be inserted first for the finding to end in "auf
// web-01". The id and status are quoted here; erstellt and geloescht are SQL expressions, and the
// default NULL keeps the operation live.
std::string Vorgang(const std::string& id, const std::string& status, const std::string& erstellt,
                    const std::string& geloescht = "NULL") {
  return "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,erstellt_am,geloescht_am) "
         "VALUES ('" +
         id + "','update','nginx','jo','" + status + "','h1'," + erstellt + "," + geloescht + ");";
}
// The order number is fixed at 1, so this makes one item for each operation, and a finding about
// it says "position 1".
std::string Position(const std::string& vorgang, const std::string& status) {
  return "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status) VALUES ('" +
         vorgang + "',1,'material','x','" + status + "');";
}
// SQLite works out the date when the row is inserted, so the cases do not age. The minus sign is
// already in the text, so days must not be negative: -3 would give "--3 days", which is no valid
// modifier.
std::string DaysAgo(int days) { return "datetime('now','-" + std::to_string(days) + " days')"; }
// A date without a time, counted from today in UTC. The sign comes from the number: DayIn(-3)
// gives "-3 days", three days back, and DayIn(0) is today.
std::string DayIn(int days) { return "date('now','" + std::to_string(days) + " days')"; }

// The expected status follows the worst finding: 0 with none, 3 when something is due but nothing
// overdue, 4 as soon as one finding is overdue or a befund.
struct FaelligCase {
  const char* what;
  std::string sql;
  Words args;
  int status;
  std::vector<std::string> findings;  // "<stand> <art> <was>", in the listing's order
  // Last and with a default, so that cases without a configuration can leave it out; empty means
  // that no config.json is written.
  std::string config = "";
};

class Faellig : public CliTest, public ::testing::WithParamInterface<FaelligCase> {};

TEST_P(Faellig, FindsWhatIsDue) {
  const FaelligCase& c = GetParam();
  InitStore();
  // The base rows go first, since the case's own rows refer to the hosts h1 and h9.
  SqlExec(db(), std::string(kBase) + c.sql);
  if (!c.config.empty()) WriteFile(dir_ / "config.json", c.config);
  Words args = {"faellig", "--json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  CliResult r = Run(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  // A status of 3 or 4 reports findings and not a failure, so the error output has to stay empty
  // then too.
  EXPECT_EQ(r.err, "");
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  // Stops the test here if the output is no JSON array, because GetArray below may only be called
  // on one.
  ASSERT_TRUE(doc.IsArray()) << r.out;
  std::vector<std::string> findings;
  for (const auto& finding : doc.GetArray()) {
    findings.push_back(std::string(finding["stand"].GetString()) + " " +
                       finding["art"].GetString() + " " + finding["was"].GetString());
  }
  // Compares whole lists, so a missing, an extra or a misplaced finding fails the case.
  EXPECT_EQ(findings, c.findings);
}

// The cases without options pin the defaults from both sides: a licence ending in 10 days is
// listed and one in 40 is not; a rotation 200 days old is overdue and one of 170 days is due. With
// rotationTage 365, a secret rotated 200 days ago has 165 days left, beyond the window, so nothing
// is found. With --rotation 7, one rotated 20 days ago is 13 days late.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faellig,
    ::testing::Values(
        FaelligCase{"nothing at all", "", {}, 0, {}},
        FaelligCase{"a licence within the window",
                    Artikel("3.0.13", DayIn(10)),
                    {},
                    3,
                    {"faellig lizenz openssl 3.0.13"}},
        FaelligCase{"a licence that ends today is still due",
                    Artikel("3.0.13", DayIn(0)),
                    {},
                    3,
                    {"faellig lizenz openssl 3.0.13"}},
        FaelligCase{"a licence that ended yesterday",
                    Artikel("3.0.2", DayIn(-1)),
                    {},
                    4,
                    {"ueberfaellig lizenz openssl 3.0.2"}},
        FaelligCase{"a licence beyond the window", Artikel("3.0.13", DayIn(40)), {}, 0, {}},
        FaelligCase{"a wider window",
                    Artikel("3.0.13", DayIn(40)),
                    {"--tage", "45"},
                    3,
                    {"faellig lizenz openssl 3.0.13"}},
        FaelligCase{"the window from the configuration",
                    Artikel("3.0.13", DayIn(40)),
                    {},
                    3,
                    {"faellig lizenz openssl 3.0.13"},
                    R"({"faelligTage": 45})"},
        FaelligCase{"the command line before the configuration",
                    Artikel("3.0.13", DayIn(40)),
                    {"--tage", "5"},
                    0,
                    {},
                    R"({"faelligTage": 45})"},
        FaelligCase{"an article without an end", Artikel("3.0.13", "NULL"), {}, 0, {}},
        FaelligCase{"overdue wins and comes first",
                    Artikel("3.0.13", DayIn(3)) + Artikel("3.0.2", DayIn(-3)),
                    {},
                    4,
                    {"ueberfaellig lizenz openssl 3.0.2", "faellig lizenz openssl 3.0.13"}},
        FaelligCase{"a rotation overdue",
                    Secret("app", "'h1'", DaysAgo(400), DaysAgo(200)),
                    {},
                    4,
                    {"ueberfaellig rotation web-01/pg/app"}},
        FaelligCase{"a rotation due within the window",
                    Secret("app", "'h1'", DaysAgo(400), DaysAgo(170)),
                    {},
                    3,
                    {"faellig rotation web-01/pg/app"}},
        FaelligCase{"never rotated counts from creation",
                    Secret("app", "NULL", DaysAgo(200), "NULL") +
                        Secret("neu", "NULL", DaysAgo(10), "NULL"),
                    {},
                    4,
                    {"ueberfaellig rotation pg/app"}},
        FaelligCase{"a longer rotation from the configuration",
                    Secret("app", "'h1'", DaysAgo(400), DaysAgo(200)),
                    {},
                    0,
                    {},
                    R"({"rotationTage": 365})"},
        FaelligCase{"a shorter rotation on the command line",
                    Secret("app", "'h1'", DaysAgo(400), DaysAgo(20)),
                    {"--rotation", "7"},
                    4,
                    {"ueberfaellig rotation web-01/pg/app"}},
        FaelligCase{"an operation left open too long",
                    Vorgang("v1", "laufend", DaysAgo(40)) + Vorgang("v2", "laufend", DaysAgo(10)) +
                        Vorgang("v3", "fehler", DaysAgo(90)),
                    {},
                    4,
                    {"ueberfaellig laufend update nginx auf web-01"}},
        FaelligCase{"an operation erfolg without an item ok",
                    Vorgang("v1", "erfolg", DaysAgo(1)) + Position("v1", "offen") +
                        Vorgang("v2", "erfolg", DaysAgo(1)) + Position("v2", "ok"),
                    {},
                    4,
                    {"ueberfaellig befund vorgang v1: status \"erfolg\" ohne Position \"ok\""}},
        FaelligCase{"a live item under a retired operation",
                    Vorgang("v1", "fehler", DaysAgo(1), DaysAgo(0)) + Position("v1", "offen"),
                    {},
                    4,
                    {"ueberfaellig befund vorgang v1: position 1 lebt unter dem stillgelegten "
                     "Vorgang"}},
        FaelligCase{"a live secret on a retired host",
                    "INSERT INTO secret_ref (id,host_id,dienst,name,speicher) VALUES "
                    "('s1','h9','pg','app','vault');",
                    {},
                    4,
                    {"ueberfaellig befund Secret-Referenz pg/app (s1) auf stillgelegtem "
                     "host \"alt-01\""}}),
    NameFromWhat());

// An open operation falls due the days of the window after its creation,
// as SQLite moves the time, in the store's own form and in any other.
TEST_F(CliTest, FaelligDatesOpenOperationsAsSqliteDoes) {
  InitStore();
  // Plus 29 days these give 2024-03-28 across a leap day, 2026-01-29 across a year end, 2025-03-01
  // and 2025-03-30. The last two are not in the plain "YYYY-MM-DD HH:MM:SS" form, which DaysLater
  // leaves to SQLite.
  const char* created[] = {"2024-02-28 23:59:59", "2025-12-31 10:00:00", "2025-01-31T10:00:00",
                           "2025-03-01 10:00:00.250"};
  std::string sql = kBase;
  // The ids v0 to v3 let each finding be matched to its row below. The stamps get their own
  // quotes, as Vorgang inserts them unquoted.
  for (int i = 0; i < 4; ++i)
    sql += Vorgang("v" + std::to_string(i), "laufend", "'" + std::string(created[i]) + "'");
  SqlExec(db(), sql);
  CliResult r = Run({"faellig", "--json", "--tage", "29"});
  EXPECT_EQ(r.status, 4) << r.err;
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  ASSERT_TRUE(doc.IsArray()) << r.out;
  // Without this count an empty or short list would pass, since the loop checks only the findings
  // that are there.
  ASSERT_EQ(doc.GetArray().Size(), 4u) << r.out;
  for (const auto& finding : doc.GetArray()) {
    const std::string id = finding["id"].GetString();
    // The expected date is computed by SQLite from the stored text, so the test holds no dates of
    // its own. If no row has the id, "?" makes the comparison fail.
    EXPECT_EQ(finding["datum"].GetString(),
              SqlValue(db(), "SELECT datetime(erstellt_am, '+29 days') FROM vorgang WHERE id = '" +
                                 id + "'")
                  .value_or("?"))
        << id;
  }
}

TEST_F(CliTest, FaelligTextFormAndRefusals) {
  InitStore();
  CliResult none = Run({"faellig"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "STAND  ART  WAS  DATUM\n(nichts faellig)\n");
  // A fixed day in the past stays overdue, so the table below can be compared to the letter.
  SqlExec(db(), Artikel("3.0.2", "'2020-05-01'"));
  CliResult due = Run({"faellig", "--rotation", "10"});
  EXPECT_EQ(due.status, 4);
  // Columns are as wide as their longest cell plus two spaces: "ueberfaellig" has 12 letters, so
  // ART starts after 14. The last column is not padded.
  EXPECT_EQ(due.out,
            "STAND         ART     WAS            DATUM\n"
            "ueberfaellig  lizenz  openssl 3.0.2  2020-05-01\n");
  // An option without its value is reported like a wrong one, with an empty text in the quotes; a
  // word that is no option gets the usage line.
  const std::pair<Words, std::string> refused[] = {
      {{"faellig", "--tage", "x"}, "fehler: --tage braucht eine ganze Zahl ab 0, nicht \"x\"\n"},
      {{"faellig", "--tage", "-1"}, "fehler: --tage braucht eine ganze Zahl ab 0, nicht \"-1\"\n"},
      {{"faellig", "--rotation"}, "fehler: --rotation braucht eine ganze Zahl ab 0, nicht \"\"\n"},
      {{"faellig", "morgen"}, "fehler: usage: faellig [--tage N] [--rotation M]\n"},
  };
  for (const auto& [args, err] : refused) {
    CliResult r = Run(args);
    // Each refused command has at least two words, so args[1] exists and names the failing case.
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "") << args[1];
    EXPECT_EQ(r.err, err);
  }
  // Written only now, because this file makes even a plain faellig fail and would spoil the runs
  // above. The message starts with "config laden:" in place of "fehler:".
  WriteFile(dir_ / "config.json", R"({"faelligTage": -3})");
  CliResult bad_config = Run({"faellig"});
  EXPECT_EQ(bad_config.status, 1);
  EXPECT_EQ(bad_config.err,
            "config laden: config: \"faelligTage\": ganze Zahl ab 0 erwartet, -3 gefunden\n");
}

}  // namespace
}  // namespace korvane::test
