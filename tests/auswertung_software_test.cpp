// What runs where, over one small fleet whose operations cover each rule:
// only successful installs and updates that name the article after count,
// the latest one wins (of one second, the one recorded later), the service is the
// article's, retired hosts and operations drop out; then the host, filter
// and version words, their errors, and the JSON forms.
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// Seeds a store with one small fleet, runs the command line against it and compares exit status,
// output and error text. The rows are laid out so that one broken rule changes a known line: one
// host has a failed update, another a running one, another a deleted one. The fixture loads them
// before each test body. The table test compares whole lines, the parameterized one only the host
// column, and the JSON test the columns the table shortens or leaves out. A changed row here
// therefore usually means changed expectations in several tests.
constexpr const char* kFleet = R"sql(
INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('h1','web-01','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('h2','web-02','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('h3','db-01','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('h4','db-02','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('h5','cache-01','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('h6','old-01','amd64','debian12','2026-01-01 00:00:00','2026-02-01 00:00:00','2026-02-01 00:00:00'),
 ('h7','bare-01','amd64','debian12','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL);
INSERT INTO artikel (id,dienst,version,art,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('a302','openssl','3.0.2','paket','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('a309','openssl','3.0.9','paket','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('a313','openssl','3.0.13','paket','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('a3131','openssl','3.0.13-1','paket','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('a301','openssl','3.0.1','paket','2026-01-01 00:00:00','2026-03-01 00:00:00','2026-03-01 00:00:00'),
 ('n126','nginx','1.26.2','paket','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL);
INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,nach_artikel_id,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('v11','install','openssl','jo','erfolg','h1','a302','2026-02-01 10:00:00','2026-02-01 10:00:00',NULL),
 ('v12','update','openssl','jo','erfolg','h1','a313','2026-02-10 10:00:00','2026-02-10 10:00:00',NULL),
 ('v21','install','openssl','jo','erfolg','h2','a302','2026-02-01 10:00:00','2026-02-01 10:00:00',NULL),
 ('v22','update','openssl','jo','fehler','h2','a313','2026-02-10 10:00:00','2026-02-10 10:00:00',NULL),
 ('v23','install','webserver','jo','erfolg','h2','n126','2026-02-02 10:00:00','2026-02-02 10:00:00',NULL),
 ('v31','install','openssl','jo','erfolg','h3','a309','2026-02-01 10:00:00','2026-02-01 10:00:00',NULL),
 ('v32','reconfig','openssl','jo','erfolg','h3','a313','2026-02-10 10:00:00','2026-02-10 10:00:00',NULL),
 ('v33','update','openssl','jo','laufend','h3','a3131','2026-02-11 10:00:00','2026-02-11 10:00:00',NULL),
 ('v34','update','openssl','jo','erfolg','h3',NULL,'2026-02-12 10:00:00','2026-02-12 10:00:00',NULL),
 ('v41','update','openssl','jo','erfolg','h4','a3131','2026-02-01 10:00:00','2026-02-01 10:00:00',NULL),
 ('v42','update','openssl','jo','erfolg','h4','a302','2026-02-20 10:00:00','2026-02-21 10:00:00','2026-02-21 10:00:00'),
 ('f9','install','openssl','jo','erfolg','h5','a302','2026-02-05 10:00:00','2026-02-05 10:00:00',NULL),
 ('f1','install','openssl','jo','erfolg','h5','a309','2026-02-05 10:00:00','2026-02-05 10:00:00',NULL),
 ('v61','install','openssl','jo','erfolg','h6','a302','2026-01-05 10:00:00','2026-01-05 10:00:00',NULL),
 ('v71','install','openssl','jo','erfolg','h7','a301','2026-01-05 10:00:00','2026-01-05 10:00:00',NULL);
)sql";

class SoftwareListing : public CliTest {
 protected:
  void SetUp() override {
    // The store has to be set up before the inserts can name its tables.
    InitStore();
    SqlExec(db(), kFleet);
  }
};

// Each column but the last is as wide as its longest cell plus two spaces: "cache-01" makes HOST 8
// + 2 = 10 characters wide, "3.0.13-1" does the same for VERSION. A longer host name or version in
// the fleet would shift this header and the rows with it.
constexpr const char* kHeader = "HOST      DIENST   VERSION   SEIT              VORGANG\n";

// web-01 shows v12 because it is later than v11. web-02 keeps v21, as v22 failed, and v23 is
// listed as nginx, the article's service, not as the operation's "webserver". db-01 keeps v31: v32
// is a reconfig, v33 still runs, v34 names no article. db-02 keeps v41 because v42 is deleted. On
// cache-01 both installs share one second, and f1 wins as the row inserted later, although its id
// sorts before f9. bare-01 still shows 3.0.1 although that article is deleted, while the retired
// old-01 is absent.
TEST_F(SoftwareListing, ListsTheLatestSuccessfulInstallOfEachHostAndService) {
  CliResult r = Run({"software"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kHeader) +
                       "bare-01   openssl  3.0.1     2026-01-05 10:00  v71\n"
                       "cache-01  openssl  3.0.9     2026-02-05 10:00  f1\n"
                       "db-01     openssl  3.0.9     2026-02-01 10:00  v31\n"
                       "db-02     openssl  3.0.13-1  2026-02-01 10:00  v41\n"
                       "web-01    openssl  3.0.13    2026-02-10 10:00  v12\n"
                       "web-02    nginx    1.26.2    2026-02-02 10:00  v23\n"
                       "web-02    openssl  3.0.2     2026-02-01 10:00  v21\n");
}

struct WordsCase {
  const char* what;
  Words args;
  // With a status other than 0 the test returns before it looks at `hosts`, so the failing cases
  // leave that list empty.
  int status;
  std::vector<std::string> hosts;  // the HOST column of the listed lines, in order
  // Left empty by the cases that succeed, which thereby also demand that nothing is written to
  // standard error.
  std::string err = "";
};

// Deriving from the listing fixture gives each case the full fleet through the inherited SetUp.
class SoftwareWords : public SoftwareListing, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(SoftwareWords, NarrowTheListing) {
  const WordsCase& c = GetParam();
  CliResult r = Run(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err, c.err);
  // A refused command must leave standard output empty, so that no partial listing comes before
  // the error.
  if (c.status != 0) {
    EXPECT_EQ(r.out, "");
    return;
  }
  std::vector<std::string> hosts;
  size_t line_start = r.out.find('\n') + 1;  // after the header
  // Takes the text up to the first space of each line, so "web-02    nginx ..." yields "web-02". A
  // host with two listed services appears twice. This relies on host names without spaces and on a
  // line end after the last row.
  while (line_start < r.out.size()) {
    hosts.push_back(r.out.substr(line_start, r.out.find(' ', line_start) - line_start));
    line_start = r.out.find('\n', line_start) + 1;
  }
  EXPECT_EQ(hosts, c.hosts) << r.out;
}

// The bound is exclusive and compares number by number: below 3.0.13 come 3.0.1, 3.0.2 and 3.0.9,
// but not web-01, which has 3.0.13 itself. Below 3.0.13-1 web-01 joins them. Without a service
// filter the bound applies to any service, so nginx 1.26.2 puts web-02 in the list as well, and
// alone when the bound is 3.0.1. With bound 3, web-02 keeps only its nginx line, as 3.0.2 is above
// 3. The retired old-01 gets the same error as a name that was never recorded.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareWords,
    ::testing::Values(
        WordsCase{"below a version in Debian order",
                  {"software", "dienst=openssl", "--unter", "3.0.13"},
                  0,
                  {"bare-01", "cache-01", "db-01", "web-02"}},
        WordsCase{"the bound before the filter",
                  {"software", "--unter", "3.0.13", "dienst=open*"},
                  0,
                  {"bare-01", "cache-01", "db-01", "web-02"}},
        WordsCase{"a revision counts above its upstream version",
                  {"software", "--unter", "3.0.13-1"},
                  0,
                  {"bare-01", "cache-01", "db-01", "web-01", "web-02", "web-02"}},
        WordsCase{"nothing below the lowest", {"software", "--unter", "3.0.1"}, 0, {"web-02"}},
        WordsCase{"one host", {"software", "web-02"}, 0, {"web-02", "web-02"}},
        WordsCase{
            "one host below a version", {"software", "--unter", "3", "web-02"}, 0, {"web-02"}},
        WordsCase{"a host without software",
                  {"software", "--unter", "9", "old-01"},
                  1,
                  {},
                  "fehler: host \"old-01\" nicht gefunden\n"},
        WordsCase{
            "a filter on the version", {"software", "version=3.0.9"}, 0, {"cache-01", "db-01"}},
        WordsCase{"an unknown host",
                  {"software", "nobody"},
                  1,
                  {},
                  "fehler: host \"nobody\" nicht gefunden\n"},
        WordsCase{"two hosts",
                  {"software", "web-01", "web-02"},
                  1,
                  {},
                  "fehler: usage: software [<host>] [FELD=MUSTER]... [--unter VERSION]\n"},
        WordsCase{"a bound without a version",
                  {"software", "dienst=openssl", "--unter"},
                  1,
                  {},
                  "fehler: usage: software [<host>] [FELD=MUSTER]... [--unter VERSION]\n"},
        WordsCase{"an unknown field",
                  {"software", "farbe=rot"},
                  1,
                  {},
                  "fehler: unbekanntes Feld \"farbe\" (artikel_id, dienst, host, host_id, seit, "
                  "version, vorgang_id)\n"}),
    NameFromWhat());

TEST_F(SoftwareListing, NothingInstalledListsNoSoftware) {
  // Hosts and articles stay in place, so the empty result comes from the status of the operations
  // alone. With no rows to widen them, the columns shrink to their titles, and the exit status is
  // still 0.
  SqlExec(db(), "UPDATE vorgang SET status = 'fehler'");
  CliResult r = Run({"software"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "HOST  DIENST  VERSION  SEIT  VORGANG\n(keine Software)\n");
}

// The JSON form holds every column; host show --json holds the same rows
// of its host.
TEST_F(SoftwareListing, JsonFormsHoldTheWholeRecord) {
  // The flag stands between the command and its words here, and host and filter apply together:
  // web-02 has two services, of which the filter leaves one.
  CliResult listing = Run({"software", "--json", "web-02", "dienst=openssl"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  // Compared as exact text, which pins the key order, the indentation and the final line end.
  // "seit" carries the seconds that the table cuts off.
  EXPECT_EQ(listing.out, R"([
 {
  "artikel_id": "a302",
  "dienst": "openssl",
  "host": "web-02",
  "host_id": "h2",
  "seit": "2026-02-01 10:00:00",
  "version": "3.0.2",
  "vorgang_id": "v21"
 }
]
)");
  CliResult shown = Run({"host", "show", "web-02", "--json"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  rapidjson::Document doc;
  doc.Parse(shown.out.c_str());
  // Output that fails to parse leaves the document null, and looking up a member of anything but
  // an object trips an assertion in RapidJSON. The check ends the test with the output shown
  // instead.
  ASSERT_TRUE(doc.IsObject()) << shown.out;
  const auto& software = doc["software"];
  // The size has to hold before the elements are indexed. The order is that of the table, nginx
  // before openssl.
  ASSERT_EQ(software.Size(), 2u);
  EXPECT_STREQ(software[0]["dienst"].GetString(), "nginx");
  EXPECT_STREQ(software[1]["version"].GetString(), "3.0.2");
  EXPECT_STREQ(software[1]["vorgang_id"].GetString(), "v21");
}

}  // namespace
}  // namespace korvane::test
