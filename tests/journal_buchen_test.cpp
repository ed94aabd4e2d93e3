// Booking from words: how the words become an operation, one operation per
// host in one transaction (all or nothing), the same refusals as the JSON
// input, where the admin comes from, and the advisory an admin replays with
// it: which hosts still run openssl below 3.0.13 after an update that
// failed on one of them.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "journal/buchen.h"
#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// The words alone: which field each flag fills, hosts in order and once,
// and the refusals of a word that is short of its values or unknown.
TEST(BuchenWords, BecomeOneOperationAndItsHosts) {
  const Words words = {
      "update",      "openssl",      "web-01", "--nach",     "3.0.13",         "web-02",
      "web-01",      "--von",        "3.0.2",  "--position", "material",       "ok",
      "openssl",     "--status",     "erfolg", "--position", "dienstleistung", "offen",
      "neu starten", "--verkaeufer", "Shop",   "--admin",    "mara",           "--status",
      "laufend"};
  auto read = journal::ReadBuchenWords(words);
  ASSERT_TRUE(read) << read.error().message();
  const journal::VorgangInput& v = read->vorgang;
  EXPECT_EQ(read->hosts, (Words{"web-01", "web-02"}));
  EXPECT_EQ(v.typ, "update");
  EXPECT_EQ(v.dienst, "openssl");
  EXPECT_EQ(v.von_artikel, "3.0.2");
  EXPECT_EQ(v.nach_artikel, "3.0.13");
  EXPECT_EQ(v.status, "laufend");  // the last one given
  EXPECT_EQ(v.verkaeufer, "Shop");
  EXPECT_EQ(v.admin, "mara");
  ASSERT_EQ(v.positionen.size(), 2u);
  EXPECT_EQ(v.positionen[0].art, "material");
  EXPECT_EQ(v.positionen[0].status, "ok");
  EXPECT_EQ(v.positionen[0].inhalt, "openssl");
  EXPECT_EQ(v.positionen[1].inhalt, "neu starten");

  const std::pair<Words, std::string> refused[] = {
      {{"update", "x", "--position", "material", "ok"},
       "--position braucht <art> <status> <inhalt>"},
      {{"update", "x", "web-01", "--nach"}, "--nach braucht <artikel>"},
      {{"update", "x", "--host", "web-01"}, "unbekannte Option \"--host\""},
  };
  for (const auto& [args, message] : refused) {
    auto r = journal::ReadBuchenWords(args);
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error().message(), message);
  }
}

class BuchenTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    for (const char* host : {"web-01", "web-02", "web-03"}) {
      ASSERT_EQ(Run({"host", "add", host, "amd64", "debian12"}).status, 0);
    }
    ASSERT_EQ(Run({"artikel", "add", "openssl", "3.0.2", "paket"}).status, 0);
    ASSERT_EQ(Run({"artikel", "add", "openssl", "3.0.13", "paket"}).status, 0);
  }
  // The short ids of the confirmation lines, in order; one line per host.
  static std::vector<std::string> BookedIds(const std::string& out) {
    static const std::regex kLine("Vorgang gebucht: ([0-9a-f]{12}) \\(host [^,]+, ");
    std::vector<std::string> ids;
    for (std::sregex_iterator it(out.begin(), out.end(), kLine), end; it != end; ++it) {
      ids.push_back((*it)[1]);
    }
    return ids;
  }
};

TEST_F(BuchenTest, BooksOneOperationPerHost) {
  CliResult r = Run({"vorgang", "buchen", "update", "openssl", "web-01", "web-02", "--von", "3.0.2",
                     "--nach", "openssl 3.0.13", "--status", "erfolg", "--position", "material",
                     "ok", "openssl 3.0.13", "--admin", "jo"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> ids = BookedIds(r.out);
  ASSERT_EQ(ids.size(), 2u) << r.out;
  EXPECT_EQ(r.out,
            "Vorgang gebucht: " + ids[0] + " (host web-01, 1 Position(en), status=erfolg)\n" +
                "Vorgang gebucht: " + ids[1] + " (host web-02, 1 Position(en), status=erfolg)\n");
  EXPECT_EQ(SqlText(db(),
                    "SELECT h.name, v.typ, v.dienst, v.admin, v.status, a.version, n.version,"
                    " p.reihenfolge, p.art, p.status, p.inhalt FROM vorgang v"
                    " JOIN host h ON h.id = v.host_id JOIN artikel a ON a.id = v.von_artikel_id"
                    " JOIN artikel n ON n.id = v.nach_artikel_id"
                    " JOIN vorgang_position p ON p.vorgang_id = v.id ORDER BY h.name"),
            "web-01|update|openssl|jo|erfolg|3.0.2|3.0.13|1|material|ok|openssl 3.0.13|\n"
            "web-02|update|openssl|jo|erfolg|3.0.2|3.0.13|1|material|ok|openssl 3.0.13|\n");
  EXPECT_EQ(SqlValue(db(),
                     "SELECT count(DISTINCT substr(id,1,12)) FROM vorgang WHERE substr(id,1,12)"
                     " IN ('" +
                         ids[0] + "','" + ids[1] + "')"),
            "2");

  // Without a host: one operation without one, confirmed as vorgang add does.
  CliResult invoice = Run({"vorgang", "buchen", "rechnung", "support", "--admin", "jo"});
  ASSERT_EQ(invoice.status, 0) << invoice.err;
  EXPECT_TRUE(std::regex_match(
      invoice.out,
      std::regex("Vorgang gebucht: [0-9a-f]{12} \\(0 Position\\(en\\), status=laufend\\)\n")))
      << invoice.out;
}

// Each refusal stores nothing at all, for any of the hosts, and says what
// vorgang add says of the same operation.
TEST_F(BuchenTest, RefusesAllOrNothing) {
  const Words base = {"vorgang", "buchen"};
  const RefusalCase cases[] = {
      {"an unknown host among known ones",
       {"update", "openssl", "web-01", "web-02", "nobody", "web-03", "--admin", "jo"},
       "host \"nobody\" nicht gefunden"},
      {"an unknown type",
       {"upgrade", "openssl", "web-01", "--admin", "jo"},
       "ungueltiger typ \"upgrade\" (install|update|reconfig|rechnung)"},
      {"a status of another case",
       {"update", "openssl", "web-01", "--status", "Erfolg"},
       "ungueltiger status \"Erfolg\" (laufend|erfolg|fehler)"},
      {"success without an item done",
       {"update", "openssl", "web-01", "--status", "erfolg"},
       "Tor vor Erfolg: status 'erfolg' braucht mindestens eine Position mit status 'ok'"},
      {"an item of an unknown kind",
       {"update", "openssl", "web-01", "--position", "material", "ok", "a", "--position",
        "Material", "ok", "b"},
       "position 2: art \"Material\" ungueltig (material|dienstleistung)"},
      {"an unknown article",
       {"update", "openssl", "web-01", "web-02", "--nach", "3.0.99"},
       "artikel \"3.0.99\" nicht gefunden"},
      {"an article of another service",
       {"update", "nginx", "web-01", "--nach", "3.0.13"},
       "artikel \"3.0.13\" nicht gefunden"},
      {"an unknown seller",
       {"update", "openssl", "web-01", "--verkaeufer", "Shop"},
       "verkaeufer \"Shop\" nicht gefunden"},
      {"a flag short of its value",
       {"update", "openssl", "web-01", "--status"},
       "--status braucht <status>"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    Words args = base;
    args.insert(args.end(), c.args.begin(), c.args.end());
    ExpectRefused(Run(args), "fehler: " + c.err + "\n");
    EXPECT_EQ(RowCount(db(), "vorgang"), "0");
    EXPECT_EQ(RowCount(db(), "vorgang_position"), "0");
  }
  // A store failure at the third host's operation rolls back the first two.
  SqlExec(db(),
          "CREATE TRIGGER kaputt BEFORE INSERT ON vorgang WHEN NEW.host_id ="
          " (SELECT id FROM host WHERE name = 'web-03') BEGIN SELECT RAISE(ABORT, 'kaputt'); END;");
  ExpectRefused(Run({"vorgang", "buchen", "install", "openssl", "web-01", "web-02", "web-03",
                     "--position", "material", "offen", "x"}),
                "fehler: constraint failed: kaputt (1811)\n");
  EXPECT_EQ(RowCount(db(), "vorgang"), "0");
  EXPECT_EQ(RowCount(db(), "vorgang_position"), "0");
}

// A group adds its live hosts by name after those named, each host once; a
// group without a live host is refused, in a store that never had groups
// too, and nothing is booked.
TEST_F(BuchenTest, BooksForTheHostsOfAGroup) {
  ExpectRefused(Run({"vorgang", "buchen", "update", "openssl", "web-01", "--gruppe", "web"}),
                "fehler: gruppe \"web\" hat keine Hosts\n");
  for (const char* host : {"web-03", "web-01"}) {
    ASSERT_EQ(Run({"host", "gruppe", host, "+web"}).status, 0);
  }
  ASSERT_EQ(Run({"host", "add", "alt-01", "amd64", "debian12"}).status, 0);
  ASSERT_EQ(Run({"host", "gruppe", "alt-01", "+web"}).status, 0);
  ASSERT_EQ(Run({"host", "rm", "alt-01"}).status, 0);
  ExpectRefused(
      Run({"vorgang", "buchen", "update", "openssl", "--gruppe", "web", "--gruppe", "db"}),
      "fehler: gruppe \"db\" hat keine Hosts\n");
  EXPECT_EQ(RowCount(db(), "vorgang"), "0");
  CliResult r = Run({"vorgang", "buchen", "update", "openssl", "web-03", "web-02", "--gruppe",
                     "web", "--admin", "jo"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(BookedIds(r.out).size(), 3u) << r.out;
  EXPECT_LT(r.out.find("(host web-03, "), r.out.find("(host web-02, ")) << r.out;
  EXPECT_LT(r.out.find("(host web-02, "), r.out.find("(host web-01, ")) << r.out;
  EXPECT_EQ(SqlValue(db(),
                     "SELECT group_concat(name, ' ') FROM (SELECT h.name FROM vorgang v"
                     " JOIN host h ON h.id = v.host_id ORDER BY h.name)"),
            "web-01 web-02 web-03");
}

// --admin, else config.json's "admin", else the user running korvane; the
// long listing shows it.
TEST_F(BuchenTest, TakesTheAdminFromTheWordsTheConfigurationOrTheUser) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(Run({"vorgang", "buchen", "reconfig", "a", "web-01"}).status, 0);
  WriteFile(dir_ / "config.json", R"({"admin": "mara"})");
  ASSERT_EQ(Run({"vorgang", "buchen", "reconfig", "b", "web-01"}).status, 0);
  ASSERT_EQ(Run({"vorgang", "buchen", "reconfig", "c", "web-01", "--admin", "jo"}).status, 0);
  EXPECT_EQ(SqlText(db(), "SELECT dienst, admin FROM vorgang ORDER BY dienst"),
            std::string("a|") + user->pw_name + "|\nb|mara|\nc|jo|\n");
  CliResult lang = Run({"vorgang", "list", "--lang", "dienst=c"});
  ASSERT_EQ(lang.status, 0) << lang.err;
  EXPECT_TRUE(lang.out.starts_with(
      "ID        TYP       DIENST  STATUS   HOST    WANN              ADMIN\n"))
      << lang.out;
  EXPECT_TRUE(lang.out.ends_with("  jo\n")) << lang.out;
  // The short listing stays as it is.
  EXPECT_EQ(Run({"vorgang", "list"}).out.find("ADMIN"), std::string::npos);
}

// 20 hosts installed with openssl 3.0.2; three of them, a group, updated to
// 3.0.13 by one booking, and that update then marked failed on one: 18
// hosts still run a version below 3.0.13, the 17 never updated and the
// failed one.
TEST_F(BuchenTest, ReplaysAnAdvisory) {
  Words install = {"vorgang", "buchen", "install", "openssl"};
  for (int i = 4; i <= 20; ++i) {
    const std::string host = "web-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    ASSERT_EQ(Run({"host", "add", host, "amd64", "debian12"}).status, 0);
  }
  for (int i = 1; i <= 20; ++i) {
    install.push_back("web-" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  for (const char* word : {"--nach", "3.0.2", "--status", "erfolg", "--position", "material", "ok",
                           "openssl 3.0.2", "--admin", "jo"}) {
    install.push_back(word);
  }
  CliResult installed = Run(install);
  ASSERT_EQ(installed.status, 0) << installed.err;
  ASSERT_EQ(BookedIds(installed.out).size(), 20u);

  for (const char* host : {"web-01", "web-02", "web-03"}) {
    ASSERT_EQ(Run({"host", "gruppe", host, "+frontend"}).status, 0);
  }
  CliResult updated = Run({"vorgang", "buchen", "update", "openssl", "--gruppe", "frontend",
                           "--von", "3.0.2", "--nach", "3.0.13", "--status", "erfolg", "--position",
                           "material", "ok", "openssl 3.0.13", "--admin", "jo"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  const std::vector<std::string> update_ids = BookedIds(updated.out);
  ASSERT_EQ(update_ids.size(), 3u) << updated.out;
  ASSERT_EQ(Run({"vorgang", "status", update_ids[1], "fehler"}).status, 0);

  CliResult below = Run({"software", "dienst=openssl", "--unter", "3.0.13"});
  ASSERT_EQ(below.status, 0) << below.err;
  std::vector<std::string> hosts;
  std::smatch match;
  static const std::regex kRow("\n(web-[0-9]+) +openssl +3\\.0\\.2 ");
  for (auto it = below.out.cbegin(); std::regex_search(it, below.out.cend(), match, kRow);
       it = match[0].second - 1) {
    hosts.push_back(match[1]);
  }
  std::vector<std::string> expected = {"web-02"};
  for (int i = 4; i <= 20; ++i) {
    expected.push_back("web-" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  EXPECT_EQ(hosts, expected) << below.out;
  EXPECT_EQ(std::count(below.out.begin(), below.out.end(), '\n'), 19) << below.out;
}

}  // namespace
}  // namespace korvane::test
