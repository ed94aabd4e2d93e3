// The overview page in its source: structure, "(keine)" rows, status classes,
// the 30-row limit, and values that never leave their text or attribute.
#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

// Reads the overview page as plain text and compares it with exact pieces of HTML. Rows are put
// into the store with SQL first, because each call of Page() starts a server of its own on that
// store and returns the body of a single answer. The tests then search that string for rows, their
// order and the number of repeats. When no page comes back the string is empty, so the searches
// for expected rows fail.
class WebPageTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
  // The page as served, checked to be a 200 HTML answer.
  std::string Page(const std::string& path = "/") {
    // The server is a local of this call, so a test that changes the store afterwards needs a
    // second call to see the change.
    RunningServer server = StartServe(dir_.path());
    if (!server.process) return "";
    auto res = server.Client()->Get(path);
    if (!res) {
      // ADD_FAILURE rather than an ASSERT, since gtest's fatal assertions need a function that
      // returns void.
      ADD_FAILURE() << res.error();
      return "";
    }
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    return res->body;
  }
};

// Steps on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa". The parts searched for here cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
    ++count;
  return count;
}

TEST_F(WebPageTest, EmptyStoreShowsThreeEmptyTables) {
  std::string page = Page();
  ASSERT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"de\">")) << page.substr(0, 80);
  EXPECT_TRUE(page.ends_with("</html>"));
  EXPECT_NE(page.find("<title>Korvane Overview</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Korvane <small>read-only overview</small></h1>"), std::string::npos);
  // The headings, each followed by its label row and one "(keine)" row.
  const std::string sections[] = {
      "<h2>Hosts</h2>\n<table>\n"
      "<tr><th>Host</th><th>Arch</th><th>OS</th><th>Rolle</th><th>VPN-IP</th></tr>\n"
      "<tr><td colspan=\"5\">(keine)</td></tr>\n</table>",
      "<h2>Letzte Vorg\u00e4nge</h2>\n<table>\n"
      "<tr><th>ID</th><th>Typ</th><th>Dienst</th><th>Status</th><th>Host</th><th>Wann</th></tr>\n"
      "<tr><td colspan=\"6\">(keine)</td></tr>\n</table>",
      "<h2>Secret-Referenzen <small>(nur Verweise \u2013 nie Werte)</small></h2>\n<table>\n"
      "<tr><th>Host</th><th>Dienst</th><th>Name</th><th>Speicher</th><th>Rotiert</th></tr>\n"
      "<tr><td colspan=\"5\">(keine)</td></tr>\n</table>",
  };
  // Holds where the previous section was found; a section found before that point is out of order.
  size_t after = 0;
  for (const std::string& section : sections) {
    size_t at = page.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    EXPECT_GE(at, after) << "sections out of order";
    after = at;
  }
  // The sections above prove three tables are there; the counts prove there is no fourth table and
  // no second placeholder row.
  EXPECT_EQ(Count(page, "<table>"), 3u);
  EXPECT_EQ(Count(page, "(keine)"), 3u);
}

// Markup, quotes, plus signs, `</script>` and NUL in values are written as
// entities, in element text and in the class attribute alike.
TEST_F(WebPageTest, ValuesStayInsideTheirTextOrAttribute) {
  // The doubled quote is SQL for a single one, so the host is named <b>&"'+x. The second operation
  // has no host and must show "-", and its status would close the class attribute if its quote
  // were written as it is.
  SqlExec(db(), R"sql(
    INSERT INTO host(id, name, arch, os, rolle, vpn_ip) VALUES
      ('h1', '<b>&"''+x', 'amd64', '</script><script>alert(1)</script>', 'a' || char(0) || 'b', '10.0.0.1');
    INSERT INTO vorgang(id, typ, dienst, admin, status, host_id, erstellt_am) VALUES
      ('11111111aaaa', 'update', 'nginx', 'root', 'erfolg', 'h1', '2025-01-03 10:00:00'),
      ('22222222aaaa', 'update', 'nginx', 'root', 'x" onmouseover="alert(1)', NULL, '2025-01-02 10:00:00');
    INSERT INTO secret_ref(host_id, dienst, name, speicher) VALUES ('h1', 'db', '<i>pw</i>', 'vault');
  )sql");
  // The query carries markup as well, so the search for raw pieces below would also notice a page
  // that repeats it unescaped.
  std::string page = Page("/?x=<b>");
  EXPECT_NE(page.find("<tr><td>&lt;b&gt;&amp;&#34;&#39;&#43;x</td><td>amd64</td>"
                      "<td>&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;</td>"
                      "<td>a\uFFFDb</td><td><code>10.0.0.1</code></td></tr>"),
            std::string::npos);
  // The id is cut to its first 8 characters (11111111aaaa becomes 11111111) and the time to the
  // minute.
  EXPECT_NE(page.find("<tr><td><code>11111111</code></td><td>update</td><td>nginx</td>"
                      "<td class=\"s-erfolg\">erfolg</td><td>&lt;b&gt;&amp;&#34;&#39;&#43;x</td>"
                      "<td>2025-01-03 10:00</td></tr>"),
            std::string::npos);
  EXPECT_NE(
      page.find(
          "<td class=\"s-x&#34; onmouseover=&#34;alert(1)\">x&#34; onmouseover=&#34;alert(1)</td>"
          "<td>-</td>"),
      std::string::npos);
  EXPECT_NE(page.find("<td>&lt;i&gt;pw&lt;/i&gt;</td>"), std::string::npos);
  // The escaped status still contains onmouseover= but followed by &#34;, so only a real quote
  // after it matches here.
  for (const char* raw : {"<b>", "<script>", "</script><", "<i>", "onmouseover=\""}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  EXPECT_EQ(Count(page, "(keine)"), 0u);
}

TEST_F(WebPageTest, ShowsThe30NewestOperations) {
  // Ids are padded with zeros to 8 digits, so they sort as text just as they do as numbers and
  // survive the cut to 8 characters whole. Day is i % 28 + 1: id 27 falls on day 28, id 28 on day
  // 1, id 35 on day 8.
  SqlExec(db(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 35)
    INSERT INTO vorgang(id, typ, dienst, admin, status, erstellt_am)
      SELECT printf('%08d', i), 'update', 'd', 'root', 'laufend', printf('2025-02-%02d 08:00:00', i % 28 + 1) FROM n;
  )sql");
  std::string page = Page();
  // Only rows of operations start with a code cell; the empty host and secret tables have a
  // colspan cell there.
  EXPECT_EQ(Count(page, "<tr><td><code>"), 30u);
  // Newest day first (id 27 on day 28), the greater id first on a shared day
  // (35 and 7 on day 8); days 1 to 3 (ids 28, 1, 29, 2, 30) are left out.
  EXPECT_LT(page.find("<code>00000027</code>"), page.find("<code>00000026</code>"));
  EXPECT_LT(page.find("<code>00000035</code>"), page.find("<code>00000007</code>"));
  // The last row that still fits: day 4 holds ids 31 and 3, and the 35 rows less the 5 older ones
  // make 30.
  EXPECT_NE(page.find("<code>00000003</code>"), std::string::npos);
  for (const char* left_out : {"00000028", "00000001", "00000029", "00000002", "00000030"}) {
    EXPECT_EQ(page.find(left_out), std::string::npos) << left_out;
  }
}

}  // namespace
}  // namespace korvane::test
