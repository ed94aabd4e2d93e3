// The records that differ between two dumps, as abgleich names what came in
// and what went out: new, changed and retired rows of several tables, each
// with the name a user knows it by; unchanged rows and a later copy with the
// same change time are not listed.
#include "replication/dump_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

using replication::ChangedRecords;
using replication::RecordChange;

// Builds one host row as JSON text. `deleted` goes in as raw JSON while the other arguments are
// quoted here, so a live row passes the bare word null and a retired one must bring its own
// quotes, as h3 does below. Nothing is escaped: a quote or backslash in an argument would break
// the dump.
std::string Host(const std::string& id, const std::string& name, const std::string& changed,
                 const std::string& deleted = "null") {
  return "{\"arch\": \"amd64\", \"erstellt_am\": \"2026-01-01 00:00:00\", \"geaendert_am\": \"" +
         changed + "\", \"geloescht_am\": " + deleted + ", \"id\": \"" + id +
         "\", \"kommentar\": null, \"name\": \"" + name +
         "\", \"os\": \"d\", \"public_ip\": null, \"rolle\": null, \"vpn_ip\": null}";
}

// Keeps the order of the changes, so comparing with one string checks the order along with the
// content. The id is left out and needs its own check.
std::string Lines(const std::vector<RecordChange>& changes) {
  std::string text;
  for (const RecordChange& c : changes) text += c.table + " " + c.name + " " + c.kind + "\n";
  return text;
}

// By id: h1 is the same in both dumps and must stay out of the list, h2 has a later change time,
// h3 also gains a retirement time, and h0 exists only in the later dump. The other tables are
// missing from the earlier dump, so their rows count as new.
TEST(DumpChanges, NewChangedAndRetiredRowsByName) {
  const std::string before = DumpText("\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") +
                                      ", " + Host("h2", "web-02", "2026-01-01 00:00:00") + ", " +
                                      Host("h3", "web-03", "2026-01-01 00:00:00") + "]");
  // h0 stands last among the hosts and secret_ref before vorgang, yet the expected list has h0
  // first and secret_ref last: the result must not follow the order of the text.
  const std::string after = DumpText(
      "\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") + ", " +
      Host("h2", "web-02", "2026-02-01 00:00:00") + ", " +
      Host("h3", "web-03", "2026-02-01 00:00:00", "\"2026-02-01 00:00:00\"") + ", " +
      Host("h0", "web-00", "2026-02-01 00:00:00") +
      "],"
      "\"secret_ref\": [{\"id\": \"s1\", \"dienst\": \"postgres\", \"name\": \"app\", "
      "\"geaendert_am\": \"2026-02-01 00:00:00\", \"geloescht_am\": null}],"
      "\"vorgang\": [{\"id\": \"ab1200000000ffff\", \"typ\": \"install\", \"dienst\": \"nginx\", "
      "\"geaendert_am\": \"2026-02-01 00:00:00\", \"geloescht_am\": null}],"
      "\"vorgang_position\": [{\"id\": \"p1\", \"vorgang_id\": \"ab1200000000ffff\", "
      "\"reihenfolge\": 2, \"geaendert_am\": \"2026-02-01 00:00:00\", \"geloescht_am\": null}]");
  auto changes = ChangedRecords(before, after);
  ASSERT_TRUE(changes) << changes.error().message();
  // A vorgang goes by the first 12 characters of its id plus typ/dienst, so ab1200000000ffff is
  // cut to ab1200000000. A position is named by its vorgang's id, cut the same way, and its
  // reihenfolge, not by its own id p1.
  EXPECT_EQ(Lines(*changes),
            "host web-00 neu\n"
            "host web-02 geaendert\n"
            "host web-03 stillgelegt\n"
            "vorgang ab1200000000 install/nginx neu\n"
            "vorgang_position ab1200000000 #2 neu\n"
            "secret_ref postgres/app neu\n");
  EXPECT_EQ((*changes)[0].id, "h0");
}

TEST(DumpChanges, AnEmptyTextIsADumpWithoutRowsAndABadOneIsRefused) {
  const std::string dump =
      DumpText("\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") + "]");
  auto all = ChangedRecords("", dump);
  ASSERT_TRUE(all);
  EXPECT_EQ(Lines(*all), "host web-01 neu\n");
  auto none = ChangedRecords(dump, dump);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Well-formed JSON whose tables member is a number: this must come back as an error, not as an
  // empty list of changes.
  auto bad = ChangedRecords(dump, "{\"tables\": 5}");
  EXPECT_FALSE(bad);
}

// Whether the later dump holds everything of the earlier: every row, with
// a later change time, or the same time and the same values.
TEST(DumpChanges, CoversWhenEveryEarlierRowIsHeldAsItWasOrNewer) {
  const std::string before = DumpText("\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") +
                                      ", " + Host("h2", "web-02", "2026-01-01 00:00:00") + "]");
  // Extra rows in the later dump do no harm, but one missing or older row is enough to lose cover.
  // The last case keeps h2's time and alters only its name, so comparing times alone would wrongly
  // pass it.
  const struct {
    const char* what;
    std::string after;
    bool covers;
  } cases[] = {
      {"the same", before, true},
      {"one newer, one more",
       DumpText("\"host\": [" + Host("h1", "web-01", "2026-02-01 00:00:00") + ", " +
                Host("h2", "web-02", "2026-01-01 00:00:00") + ", " +
                Host("h3", "web-03", "2026-01-01 00:00:00") + "]"),
       true},
      {"a row missing", DumpText("\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") + "]"),
       false},
      {"a row older",
       DumpText("\"host\": [" + Host("h1", "web-01", "2025-12-01 00:00:00") + ", " +
                Host("h2", "web-02", "2026-01-01 00:00:00") + "]"),
       false},
      {"the same time, another value",
       DumpText("\"host\": [" + Host("h1", "web-01", "2026-01-01 00:00:00") + ", " +
                Host("h2", "web-2b", "2026-01-01 00:00:00") + "]"),
       false},
  };
  for (const auto& c : cases) {
    auto compared = replication::CompareDumps(before, c.after);
    // Stops the test here, since the next line reads the result; a wrong covers value only marks
    // its case and lets the others run.
    ASSERT_TRUE(compared) << c.what;
    EXPECT_EQ(compared->covers, c.covers) << c.what;
  }
}

}  // namespace
}  // namespace korvane::test
