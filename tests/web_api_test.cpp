// The JSON endpoints of `korvane serve`: exact bodies and headers on an empty
// and a filled store, values of every storage class, failing queries, and
// every method answered alike.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

class WebApiTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
  void Serve() {
    server_ = StartServe(dir_.path());
    ASSERT_TRUE(server_.process);
    client_ = server_.Client();
  }
  // The body of a 200 JSON answer for path.
  std::string Json(const std::string& path) {
    auto res = client_->Get(path);
    if (!res) {
      ADD_FAILURE() << path << ": " << res.error();
      return "";
    }
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), kJson) << path;
    return res->body;
  }

  RunningServer server_;
  std::unique_ptr<HttpClient> client_;
};

struct PathCase {
  const char* what;
  const char* path;
};

class WebApiPath : public WebApiTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(WebApiPath, EmptyStoreGivesAnEmptyArray) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  const char* path = GetParam().path;
  EXPECT_EQ(Json(path), "[]\n") << path;
}

// A store without a file (":memory:") has nothing that a second connection
// could open: the server reads it through the one handle it has.
TEST_P(WebApiPath, StoreWithoutFileIsServed) {
  WriteFile(dir_ / "config.json", R"({"dbPfad": ":memory:"})");
  ASSERT_NO_FATAL_FAILURE(Serve());
  const char* path = GetParam().path;
  EXPECT_EQ(Json(path), "[]\n") << path;
}

INSTANTIATE_TEST_SUITE_P(Paths, WebApiPath,
                         ::testing::Values(PathCase{"hosts", "/api/hosts"},
                                           PathCase{"vorgaenge", "/api/vorgaenge"},
                                           PathCase{"secrets", "/api/secrets"}),
                         NameFromWhat());

// Live rows only, in the views' order, "-" for absent values, the host of an
// operation or reference shown even when that host is deleted.
constexpr const char* kFixture = R"sql(
INSERT INTO host(id, name, arch, os, rolle, vpn_ip) VALUES
  ('h1', 'web-1', 'amd64', 'debian', 'web', '10.0.0.1'),
  ('h2', 'db<1>&', 'arm64', 'alpine', NULL, NULL);
INSERT INTO host(id, name, arch, os, geloescht_am) VALUES ('h3', 'alt', 'amd64', 'debian', '2024-01-01 00:00:00');

INSERT INTO secret_ref(id, host_id, dienst, name, speicher, rotiert_am) VALUES
  ('s1', 'h1', 'postgres', 'pg-pass', 'vault:kv/pg', '2025-01-02 03:04:05'),
  ('s2', NULL, 'backup', 'restic "key"', 'pass:backup', NULL),
  ('s3', 'h3', 'mail', 'smtp', 'file:/etc/x', NULL);
INSERT INTO secret_ref(id, dienst, name, speicher, geloescht_am) VALUES ('s4', 'x', 'gone', 'y', '2024-01-01 00:00:00');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 31)
INSERT INTO vorgang(id, typ, dienst, admin, status, erstellt_am)
  SELECT printf('%08d%024d', i, 0), 'update', 'dienst' || i, 'root', 'erfolg',
         printf('2025-01-%02d 10:00:00', i) FROM n;
INSERT INTO vorgang(id, typ, dienst, admin, status, host_id, erstellt_am, geloescht_am) VALUES
  ('ffffffff000000000000000000000000', 'install', 'weg', 'root', 'erfolg', 'h1', '2025-03-01 00:00:00', '2025-03-02 00:00:00');
INSERT INTO vorgang(id, typ, dienst, admin, status, host_id, erstellt_am) VALUES
  ('bbbbbbbb000000000000000000000000', 'install', 'd-b', 'root', 'laufend', 'h1', '2025-02-01 12:34:56'),
  ('aaaaaaaa000000000000000000000000', 'reconfig', 'd-a', 'root', 'fehler', 'h3', '2025-02-01 12:34:56'),
  ('abc', 'rechnung', 'd<&>', 'root', 'erfolg', 'fehlt', '2025-01-31 23:59:59');
)sql";

TEST_F(WebApiTest, FilledStoreGivesExactBodies) {
  SqlExec(db(), kFixture);
  ASSERT_NO_FATAL_FAILURE(Serve());

  EXPECT_EQ(
      Json("/api/hosts"),
      R"([{"arch":"arm64","name":"db\u003c1\u003e\u0026","os":"alpine","rolle":"-","vpn_ip":"-"},)"
      R"({"arch":"amd64","name":"web-1","os":"debian","rolle":"web","vpn_ip":"10.0.0.1"}])"
      "\n");
  EXPECT_EQ(
      Json("/api/secrets"),
      R"([{"dienst":"backup","host":"-","rotiert":"-","secret":"restic \"key\"","speicher":"pass:backup"},)"
      R"({"dienst":"mail","host":"alt","rotiert":"-","secret":"smtp","speicher":"file:/etc/x"},)"
      R"({"dienst":"postgres","host":"web-1","rotiert":"2025-01-02 03:04:05","secret":"pg-pass","speicher":"vault:kv/pg"}])"
      "\n");

  // Newest first, the greater id first on equal times, 30 at most: the three
  // newest, then the January ones from the 31st down to the 5th.
  std::string vorgaenge =
      R"([{"dienst":"d-b","host":"web-1","id":"bbbbbbbb","status":"laufend","typ":"install","wann":"2025-02-01 12:34"},)"
      R"({"dienst":"d-a","host":"alt","id":"aaaaaaaa","status":"fehler","typ":"reconfig","wann":"2025-02-01 12:34"},)"
      R"({"dienst":"d\u003c\u0026\u003e","host":"-","id":"abc","status":"erfolg","typ":"rechnung","wann":"2025-01-31 23:59"})";
  for (int day = 31; day >= 5; --day) {
    char object[200];
    std::snprintf(
        object, sizeof object,
        R"(,{"dienst":"dienst%d","host":"-","id":"%08d","status":"erfolg","typ":"update","wann":"2025-01-%02d 10:00"})",
        day, day, day);
    vorgaenge += object;
  }
  EXPECT_EQ(Json("/api/vorgaenge"), vorgaenge + "]\n");
}

// Whatever a view holds comes out as text: reals in their short form, integers
// in decimal, a BLOB as its bytes, NULL as "" (here under COALESCE as "-"),
// with the dump's escapes.
TEST_F(WebApiTest, EveryStorageClassBecomesText) {
  SqlExec(db(), R"sql(
    DROP VIEW v_host_inventory;
    CREATE VIEW v_host_inventory AS
      SELECT 1.5e-05 AS name, 1000000.0 AS arch, 42 AS os, NULL AS rolle, X'3c41' AS vpn_ip
      UNION ALL SELECT 2.5, 0.0001, -7, 'r', ''
      UNION ALL SELECT 'a' || char(0) || char(10) || '"\', char(233, 8232), char(127), '</script>', X'ff';
  )sql");
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_EQ(Json("/api/hosts"),
            R"([{"arch":"1e+06","name":"1.5e-05","os":"42","rolle":"-","vpn_ip":"\u003cA"},)"
            R"({"arch":"0.0001","name":"2.5","os":"-7","rolle":"r","vpn_ip":""},)"
            "{\"arch\":\"\u00e9\\u2028\",\"name\":\"a\\u0000\\n\\\"\\\\\",\"os\":\"\x7f\","
            R"("rolle":"\u003c/script\u003e","vpn_ip":"\ufffd"}])"
            "\n");
}

TEST_F(WebApiTest, StoreWithoutFileServesThePage) {
  WriteFile(dir_ / "config.json", R"({"dbPfad": ":memory:"})");
  ASSERT_NO_FATAL_FAILURE(Serve());
  auto page = client_->Get("/");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<tr><td colspan=\"6\">(keine)</td></tr>"), std::string::npos);
}

// Every answer shows what the store holds at the moment of the request, also
// when the server had the same answer at hand a moment before: rows that
// other processes add show at once, on new and on kept-alive connections.
TEST_F(WebApiTest, ChangesByOtherProcessesShowAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  HttpClient kept(server_.port);
  kept.set_keep_alive(true);
  struct Step {
    std::vector<std::string> command;
    std::string input;
    std::string path;
    std::string shown;  // in the path's answer and in the page
  };
  const Step steps[] = {
      {{"host", "add", "neu-1", "amd64", "debian12"}, "", "/api/hosts", "neu-1"},
      {{"secret", "add", "neu-1", "smtp", "relay", "keepass:Mail"},
       "",
       "/api/secrets",
       "keepass:Mail"},
      {{"vorgang", "add"},
       R"({"typ":"update","dienst":"nginx-neu","admin":"jo","host":"neu-1"})",
       "/api/vorgaenge",
       "nginx-neu"},
  };
  for (const Step& step : steps) {
    // Enough requests that every server thread has the answers at hand.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Json(step.path).find(step.shown), std::string::npos) << step.path;
      auto page = kept.Get("/");
      ASSERT_TRUE(page) << page.error();
      EXPECT_EQ(page->body.find(step.shown), std::string::npos);
    }
    CliResult changed = Run(step.command, step.input);
    ASSERT_EQ(changed.status, 0) << changed.err;
    for (int i = 0; i < 8; ++i) {
      EXPECT_NE(Json(step.path).find(step.shown), std::string::npos)
          << step.path << " request " << i;
      auto page = kept.Get("/");
      ASSERT_TRUE(page) << page.error();
      EXPECT_NE(page->body.find(step.shown), std::string::npos) << "page request " << i;
    }
  }
}

// A query that fails answers 500 with the store's message as plain text; so
// does the page, which would otherwise show that section empty.
TEST_F(WebApiTest, MissingViewAnswers500) {
  SqlExec(db(),
          "INSERT INTO secret_ref(dienst, name, speicher) VALUES ('d', 'n', 's');"
          "DROP VIEW v_host_inventory;");
  ASSERT_NO_FATAL_FAILURE(Serve());
  auto res = client_->Get("/api/hosts");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(res->body, "SQL logic error: no such table: v_host_inventory (1)\n");

  auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 500);
  EXPECT_EQ(page->body, "SQL logic error: no such table: v_host_inventory (1)\n");
  // Nothing of it was kept: once the view is back, the page shows it.
  SqlExec(db(), "CREATE VIEW v_host_inventory AS SELECT * FROM host WHERE 0;");
  page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<td>-</td><td>d</td><td>n</td><td>s</td>"), std::string::npos);
}

// No route is tied to a method. A request body is read and dropped, so the
// next request on the same connection is answered as well.
TEST_F(WebApiTest, EveryMethodIsAnsweredAlike) {
  SqlExec(db(), kFixture);
  ASSERT_NO_FATAL_FAILURE(Serve());
  const std::string expected = Json("/api/hosts");
  client_->set_keep_alive(true);
  struct Case {
    const char* name;
    HttpResult (*send)(HttpClient&);
  };
  const Case cases[] = {
      {"POST", [](HttpClient& c) { return c.Post("/api/hosts"); }},
      {"POST with body", [](HttpClient& c) { return c.Post("/api/hosts", "a=b", "text/plain"); }},
      {"PUT with body",
       [](HttpClient& c) { return c.Put("/api/hosts", "{}", "application/json"); }},
      {"PATCH", [](HttpClient& c) { return c.Patch("/api/hosts", "x", "text/plain"); }},
      {"DELETE", [](HttpClient& c) { return c.Delete("/api/hosts"); }},
      {"OPTIONS", [](HttpClient& c) { return c.Options("/api/hosts"); }},
      {"GET after the rest", [](HttpClient& c) { return c.Get("/api/hosts"); }},
  };
  for (const Case& c : cases) {
    auto res = c.send(*client_);
    ASSERT_TRUE(res) << c.name << ": " << res.error();
    EXPECT_EQ(res->status, 200) << c.name;
    EXPECT_EQ(res->get_header_value("Content-Type"), kJson) << c.name;
    EXPECT_EQ(res->body, expected) << c.name;
  }
  auto head = client_->Head("/api/hosts");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(expected.size()));
}

}  // namespace
}  // namespace korvane::test
