// "vorgang list" and "vorgang show" byte for byte, over rows whose ids and
// times the tests set through SQL.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/ids.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// Runs "vorgang list" and "vorgang show" as a user would and compares what they print with fixed
// text. Each fixture creates a store, rows go in by SQL through InsertVorgang so that ids and
// times are known, and Run then starts the command against that store. The list test adds its own
// rows, while the show tests share those of VorgangShowTest and vary the id prefix. Both commands
// must leave out soft-deleted operations yet still name soft-deleted hosts.
std::string InsertVorgang(const std::string& id, const std::string& typ, const std::string& dienst,
                          const std::string& status, const std::string& host_id,
                          const std::string& erstellt, bool deleted = false) {
  // Values are put between quotes without escaping, so they must not contain a single quote. An
  // empty host_id becomes NULL rather than an empty string, and deleted sets a fixed deletion
  // time.
  return "INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,erstellt_am,geloescht_am) "
         "VALUES ('" +
         id + "','" + typ + "','" + dienst + "','jo','" + status + "'," +
         (host_id.empty() ? "NULL" : "'" + host_id + "'") + ",'" + erstellt + "'," +
         (deleted ? "'2025-06-01 00:00:00'" : "NULL") + ");";
}

class VorgangListTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
};

TEST_F(VorgangListTest, EmptyJournal) {
  CliResult r = Run({"vorgang", "list"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With no rows the columns shrink to the width of their headings.
  EXPECT_EQ(r.out, "ID  TYP  DIENST  STATUS  HOST  WANN\n(keine Vorgaenge)\n");
}

// Sixteen live operations a minute apart, the two newest in the same second
// (the smaller id inserted first), and a newer one that is deleted.
TEST_F(VorgangListTest, FifteenNewestLiveOnesNewestFirst) {
  // Host h2 is soft-deleted but must still appear by name, as "alt".
  std::string sql =
      "INSERT INTO host (id,name,arch,os) VALUES ('h1','web-01','amd64','debian');"
      "INSERT INTO host (id,name,arch,os,geloescht_am) VALUES "
      "('h2','alt','amd64','debian','2025-05-01 00:00:00');";
  // Holds the times and later whole expected lines; the longest takes 61 bytes with its
  // terminator.
  char buffer[64];
  for (int k = 1; k <= 14; ++k) {
    std::snprintf(buffer, sizeof buffer, "2025-03-01 08:%02d:00", k);
    // Tens and units are joined separately to keep two digits, so k = 7 gives c007. The host id
    // "nirgends" at k = 14 has no host row and must print "-", just like NULL.
    sql += InsertVorgang(Id("c0" + std::to_string(k / 10) + std::to_string(k % 10)), "update",
                         "svc", "laufend", k == 14 ? "nirgends" : "", buffer);
  }
  sql += InsertVorgang(Id("c015"), "update", "svc", "laufend", "h2", "2025-03-01 08:20:05");
  sql += InsertVorgang(Id("c016"), "update", "svc", "laufend", "h1", "2025-03-01 08:20:05");
  // Newest of all: if deleted rows were not filtered out, it would head the list and push c002 off
  // the end.
  sql += InsertVorgang(Id("c099"), "update", "svc", "laufend", "", "2025-03-01 09:00:00", true);
  SqlExec(db(), sql);

  std::string expected =
      "ID        TYP     DIENST  STATUS   HOST    WANN\n"
      "c0160000  update  svc     laufend  web-01  2025-03-01 08:20\n"
      "c0150000  update  svc     laufend  alt     2025-03-01 08:20\n";
  // Thirteen rows, c014 down to c002, which with the two above make fifteen; c001 is the sixteenth
  // live one and falls off.
  for (int k = 14; k >= 2; --k) {
    std::snprintf(buffer, sizeof buffer,
                  "c0%02d0000  update  svc     laufend  -       2025-03-01 08:%02d\n", k, k);
    expected += buffer;
  }
  CliResult r = Run({"vorgang", "list", "ignored"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

// Among the live ids of the show tests this is the smallest, which the cases with several matches
// rely on.
constexpr const char kId[] = "ab12cd34ef56ab12cd34ef56ab12cd34";

class VorgangShowTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    const std::string id = kId;
    // Shares "ab12" with kId, so that prefix matches both operations while "ab12f" matches only
    // this one.
    const std::string other = Id("ab12ff");
    // Items go in as 3, 1, 6, 2, 5, 4, so the printed order has to come from reihenfolge. Item 7
    // is deleted and "fremd" belongs to another operation; neither may show up. The second
    // operation gets a deleted item only, which leaves its list empty.
    SqlExec(
        db(),
        "INSERT INTO host (id,name,arch,os) VALUES ('h1','web-01','amd64','debian');"
        "INSERT INTO verkaeufer (id,name) VALUES ('k1','Shop');" +
            InsertVorgang(id, "install", "nginx", "erfolg", "h1", "2025-03-01 08:05:09") +
            "UPDATE vorgang SET verkaeufer_id='k1' WHERE id='" + id + "';" +
            InsertVorgang(other, "update", "svc", "laufend", "", "2025-03-02 09:00:00") +
            InsertVorgang(Id("0dead"), "update", "svc", "laufend", "", "2025-03-02 09:00:00",
                          true) +
            // Both named after booking, then soft-deleted: the summary still names them.
            "UPDATE host SET geloescht_am='2025-04-01 00:00:00';"
            "UPDATE verkaeufer SET geloescht_am='2025-04-01 00:00:00';"
            "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,hash) VALUES"
            "('" +
            id + "',3,'material','" + std::string(56, 'x') +
            "\xC3\xBCyyyy','offen',NULL),"
            "('" +
            id + "',1,'material','" + std::string(61, 'a') +
            "','ok',NULL),"
            "('" +
            id +
            "',6,'material','hm','offen','a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9'),"
            "('" +
            id + "',2,'dienstleistung','" + std::string(60, 'b') +
            "','offen',''),"
            "('" +
            id +
            "',5,'material','h5','offen','abcde'),"
            "('" +
            id +
            "',4,'material','h16','ok','0123456789abcdef'),"
            "('" +
            Id("0dead") +
            "',1,'material','fremd','ok',NULL);"
            "INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,geloescht_am) "
            "VALUES ('" +
            id +
            "',7,'material','weg','ok','2025-04-01 00:00:00'),"
            "('" +
            other + "',2,'material','weg','ok','2025-04-01 00:00:00');");
  }
};

TEST_F(VorgangShowTest, SummaryAndLiveItemsWithCuts) {
  CliResult r = Run({"vorgang", "show", "ab12cd", "ignored"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Text over 60 bytes is cut to at most 57 plus three dots: 61 letters lose four, 60 stay whole.
  // In item 3 the two-byte character starts at offset 56, so the cut moves back to 56. Hashes show
  // at most eight bytes by the same rule, so "a" and four two-byte letters keep "a" and three,
  // seven bytes. The ellipsis follows even a short hash, while an empty or NULL one prints no
  // brackets.
  EXPECT_EQ(r.out,
            "Vorgang ab12cd34ef56ab12cd34ef56ab12cd34\n"
            "  install / nginx  auf web-01  von Shop  -> erfolg  (2025-03-01 08:05)\n"
            "  #  ART             STATUS  INHALT\n"
            "  1  material        ok      " +
                std::string(57, 'a') +
                "...\n"
                "  2  dienstleistung  offen   " +
                std::string(60, 'b') +
                "\n"
                // Cut before the two-byte character that byte 57 would split.
                "  3  material        offen   " +
                std::string(56, 'x') +
                "...\n"
                "  4  material        ok      h16  [01234567\u2026]\n"
                "  5  material        offen   h5  [abcde\u2026]\n"
                "  6  material        offen   hm  [a\u00e9\u00e9\u00e9\u2026]\n");
}

TEST_F(VorgangShowTest, WithoutLiveItems) {
  CliResult r = Run({"vorgang", "show", "ab12f"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A missing host and seller each print "-", and the table keeps its heading line without items.
  EXPECT_EQ(r.out,
            "Vorgang ab12ff00000000000000000000000000\n"
            "  update / svc  auf -  von -  -> laufend  (2025-03-02 09:00)\n"
            "  #  ART  STATUS  INHALT\n");
}

// A beginning of an id that names a live operation shows it.
struct FoundCase {
  const char* what;
  // The prefix is what is typed; the other is the full id expected in the first line.
  std::string prefix, shown;
};

class VorgangShowPrefix : public VorgangShowTest,
                          public ::testing::WithParamInterface<FoundCase> {};

TEST_P(VorgangShowPrefix, ShowsTheOperation) {
  const FoundCase& c = GetParam();
  CliResult r = Run({"vorgang", "show", c.prefix});
  EXPECT_EQ(r.status, 0) << r.err;
  // The line feed makes this a match on the whole id, not just its beginning.
  EXPECT_TRUE(r.out.starts_with("Vorgang " + c.shown + "\n")) << r.out;
}

// "_" and "%" act as LIKE wildcards: "%ff" finds ab12ff in mid-id, and "ab_2f" lets any character
// stand third. Where several live ids match, as for "ab12" or the empty prefix, the smallest is
// shown; 0dead sorts lower but is deleted.
INSTANTIATE_TEST_SUITE_P(
    Found, VorgangShowPrefix,
    ::testing::Values(FoundCase{"ab12cd", "ab12cd", kId},
                      FoundCase{"capitals", "AB12CD", kId},  // LIKE folds ASCII case
                      FoundCase{"ab12", "ab12", kId},
                      FoundCase{"empty", "", kId},  // the smallest live id wins
                      FoundCase{"underscore", "_", kId}, FoundCase{"ab_2f", "ab_2f", Id("ab12ff")},
                      FoundCase{"percent_ff", "%ff", Id("ab12ff")},
                      FoundCase{"whole_id", kId, kId}),
    NameFromWhat());

struct MissingCase {
  const char* what;
  // The message is given without the "fehler: " and the final line feed, which the test adds.
  std::string prefix, message;
};

class VorgangShowMissing : public VorgangShowTest,
                           public ::testing::WithParamInterface<MissingCase> {};

TEST_P(VorgangShowMissing, IsRefused) {
  const MissingCase& c = GetParam();
  ExpectRefused(Run({"vorgang", "show", c.prefix}), "fehler: " + c.message + "\n");
}

// A prefix of 33 characters cannot match a 32-character id. The last case shows that the prefix is
// escaped in the message, so a line feed typed by the user does not break the line.
INSTANTIATE_TEST_SUITE_P(
    Missing, VorgangShowMissing,
    ::testing::Values(MissingCase{"longer than an id", std::string(kId) + "0",
                                  "kein Vorgang mit id-Praefix \"" + std::string(kId) + "0\""},
                      MissingCase{"soft deleted", "0dead", "kein Vorgang mit id-Praefix \"0dead\""},
                      MissingCase{"quote and line feed", "a\"b\n",
                                  "kein Vorgang mit id-Praefix \"a\\\"b\\n\""}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
