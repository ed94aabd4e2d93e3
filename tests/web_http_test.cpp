// HTTP/1.1 as `korvane serve` speaks it: pipelined requests answered in
// order, many requests on one kept-alive connection, any method token,
// absolute-form targets, 400 for malformed targets and requests, and when
// the server ends a connection.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

// Checks the server's HTTP/1.1 handling against a store seeded with one host and one secret. The
// fixture fills the store, then starts a server for each test, and the two JSON constants are the
// bodies which that seed must produce. Tests about order and reuse read answers one at a time
// through HttpClient, while tests about closing compare the complete bytes returned by
// RawExchange. The parameterised suites run one request form per case, so a failure names the form
// that broke. Changing the seeded rows means changing both constants too.
constexpr const char* kHostsJson =
    R"([{"arch":"amd64","name":"web-1","os":"debian","rolle":"web","vpn_ip":"10.0.0.1"}])"
    "\n";
constexpr const char* kSecretsJson =
    R"([{"dienst":"pg","host":"web-1","rotiert":"-","secret":"login","speicher":"vault:x"}])"
    "\n";

class WebHttpTest : public CliTest {
 protected:
  // The rows go in before the server starts, so the first request already sees them. A failed
  // ASSERT here makes GoogleTest skip the test body, so the tests can use server_.port without
  // checking the process again.
  void SetUp() override {
    InitStore();
    SqlExec(db(),
            "INSERT INTO host(id, name, arch, os, rolle, vpn_ip) VALUES "
            "('h1', 'web-1', 'amd64', 'debian', 'web', '10.0.0.1');"
            "INSERT INTO secret_ref(host_id, dienst, name, speicher) VALUES ('h1', 'pg', 'login', "
            "'vault:x');");
    server_ = StartServe(dir_.path());
    ASSERT_TRUE(server_.process);
  }
  // Builds a request head up to and including its blank line. Each header in extra must bring its
  // own CRLF, because the last CRLF added here is the one that ends the head. A body is appended
  // by the caller after the returned string.
  std::string Request(const std::string& line, const std::string& extra = "") {
    return line + "\r\nHost: x\r\n" + extra + "\r\n";
  }

  RunningServer server_;
};

struct Expected {
  int status;
  std::string body;
  // Compared for every answer, so the empty default also demands that an answer which is no
  // redirect gives no Location.
  std::string location = "";
};

// The answers, read one by one from one connection, are the expected ones
// in order; the last request closes the connection.
void ExpectAnswersInOrder(HttpClient& client, const std::vector<bool>& heads,
                          const std::vector<Expected>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    // The reader has to know which answers belong to HEAD: they have no body even when
    // Content-Length gives a size, and waiting for one would swallow the next answer. heads
    // therefore needs an entry for each expected answer.
    auto res = client.ReadResponse(heads[i]);
    ASSERT_TRUE(res) << "answer " << i << ": " << res.error();
    EXPECT_EQ(res->status, expected[i].status) << "answer " << i;
    EXPECT_EQ(res->body, expected[i].body) << "answer " << i;
    EXPECT_EQ(res->get_header_value("Location"), expected[i].location) << "answer " << i;
    // Only the last answer may carry a Connection header: of ten answers, the one with i = 9. An
    // earlier one would announce the end while requests are still waiting.
    EXPECT_EQ(res->has_header("Connection"), i + 1 == expected.size()) << "answer " << i;
  }
  // One more read has to fail with the close. This catches a surplus answer, such as one made from
  // body bytes taken for a request.
  auto after = client.ReadResponse();
  ASSERT_FALSE(after) << "an answer nobody asked for: " << after->status;
  EXPECT_EQ(after.error(), "connection closed by the server");
}

TEST_F(WebHttpTest, TwoPipelinedRequestsAreAnsweredInOrder) {
  HttpClient client(server_.port);
  // Both requests are sent before any answer is read, and their bodies differ, so swapped answers
  // would show.
  ASSERT_TRUE(client.SendRaw(Request("GET /api/hosts HTTP/1.1") +
                             Request("GET /api/secrets HTTP/1.1", "Connection: close\r\n")));
  ExpectAnswersInOrder(client, {false, false}, {{200, kHostsJson}, {200, kSecretsJson}});
}

// Every kind of answer, HEAD and requests with bodies among them, in one write.
TEST_F(WebHttpTest, TenPipelinedRequestsAreAnsweredInOrder) {
  // The pieces between the Request calls are bodies of the request before them: "GET /" is the 5
  // bytes announced by the POST, "4\r\nGET \r\n0\r\n\r\n" is the chunked body of the PUT, and "{}"
  // is the 2 bytes of the OPTIONS. Two of them look like the start of a request on purpose: if a
  // body were left unread, it would run into the next request line and change the answers that
  // follow.
  const std::string requests =
      Request("GET /api/secrets HTTP/1.1") + Request("HEAD /api/hosts HTTP/1.1") +
      Request("GET /nope HTTP/1.1") + Request("POST /api/hosts HTTP/1.1", "Content-Length: 5\r\n") +
      "GET /" + Request("GET /a/../api/secrets?x HTTP/1.1") +
      Request("PUT /api/hosts HTTP/1.1", "Transfer-Encoding: chunked\r\n") +
      "4\r\nGET \r\n0\r\n\r\n" + Request("FOO /api/secrets HTTP/1.1") +
      Request("GET %7E HTTP/1.1") +
      Request("OPTIONS /api/hosts HTTP/1.1", "Expect: 100-continue\r\nContent-Length: 2\r\n") +
      "{}" + Request("GET /api/secrets HTTP/1.1", "Connection: close\r\n");
  HttpClient client(server_.port);
  ASSERT_TRUE(client.SendRaw(requests));
  // The second flag marks the HEAD, hence its empty body. "/a/../api/secrets?x" is redirected to
  // its cleaned path with the query kept, and the 400 for "%7E" stands mid-list because a
  // malformed target does not end the connection.
  ExpectAnswersInOrder(client,
                       {false, true, false, false, false, false, false, false, false, false},
                       {{200, kSecretsJson},
                        {200, ""},
                        {404, "404 page not found\n"},
                        {200, kHostsJson},
                        {301, "", "/api/secrets?x"},
                        {200, kHostsJson},
                        {200, kSecretsJson},
                        {400, ""},
                        {200, kHostsJson},
                        {200, kSecretsJson}});
}

TEST_F(WebHttpTest, TwoHundredRequestsOnOneKeptAliveConnection) {
  HttpClient client(server_.port);
  client.set_keep_alive(true);
  // Alternating the paths gives neighbouring requests different bodies, so an answer repeated or
  // shifted by one fails the comparison.
  for (int i = 0; i < 200; ++i) {
    // The client never opens a second connection: a closed one fails here.
    auto res = client.Get(i % 2 == 0 ? "/api/hosts" : "/api/secrets");
    ASSERT_TRUE(res) << "request " << i << ": " << res.error();
    ASSERT_EQ(res->status, 200) << "request " << i;
    ASSERT_EQ(res->body, i % 2 == 0 ? kHostsJson : kSecretsJson) << "request " << i;
    ASSERT_FALSE(res->has_header("Connection")) << "request " << i;
  }
}

// Any method token gets the answer GET gets, and the target may name the
// server in absolute form.
struct MethodCase {
  const char* what;
  std::string method;
  // A flag instead of a full URL, since the cases are built before SetUp has started a server and
  // its port is known.
  bool absolute;       // the target starts with "http://127.0.0.1:<port>"
  std::string target;  // after that start when absolute
  Expected expected;   // a body of kPageBody: the body that GET / gets
};

// A marker, never an expected body itself: the test replaces it with the page fetched from the
// running server.
const char kPageBody[] = "(the body of GET /)";

class WebHttpMethod : public WebHttpTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(WebHttpMethod, IsAnsweredLikeGet) {
  const MethodCase& c = GetParam();
  const std::string authority = "http://127.0.0.1:" + std::to_string(server_.port);
  HttpClient client(server_.port);
  auto page = client.Get("/");
  ASSERT_TRUE(page) << page.error();
  const std::string target = (c.absolute ? authority : "") + c.target;
  const std::string body = c.expected.body == kPageBody ? page->body : c.expected.body;
  auto res = client.Send(c.method, target);
  ASSERT_TRUE(res) << c.method << " " << target << ": " << res.error();
  EXPECT_EQ(res->status, c.expected.status) << c.method << " " << target;
  EXPECT_EQ(res->body, body) << c.method << " " << target;
  EXPECT_EQ(res->get_header_value("Location"), c.expected.location) << c.method << " " << target;
}

// The case of another host keeps absolute false because it spells out its own URL, with the scheme
// in capitals and a host name in place of the address.
INSTANTIATE_TEST_SUITE_P(
    MethodsAndAbsoluteForm, WebHttpMethod,
    ::testing::Values(MethodCase{"unknown method", "FOO", false, "/api/hosts", {200, kHostsJson}},
                      MethodCase{"PRI", "PRI", false, "/api/secrets", {200, kSecretsJson}},
                      MethodCase{"unknown method on an unknown path",
                                 "M-SEARCH",
                                 false,
                                 "/nope",
                                 {404, "404 page not found\n"}},
                      MethodCase{"absolute form", "GET", true, "/api/hosts", {200, kHostsJson}},
                      MethodCase{"absolute form of another host",
                                 "FOO",
                                 false,
                                 "HTTP://localhost/api/secrets?x=1",
                                 {200, kSecretsJson}},
                      MethodCase{"absolute form without path", "GET", true, "", {200, kPageBody}},
                      MethodCase{"absolute form of an unclean path",
                                 "GET",
                                 true,
                                 "/a/./../api/hosts/?q",
                                 {301, "", "/api/hosts/?q"}}),
    NameFromWhat());

// Targets in no form the server takes, and bad escapes in the path, are
// malformed requests: 400 without a body, the connection kept.
struct MalformedCase {
  const char* what;
  const char* target;
};

class WebHttpMalformedTarget : public WebHttpTest,
                               public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(WebHttpMalformedTarget, Answers400AndKeepsTheConnection) {
  const char* target = GetParam().target;
  HttpClient client(server_.port);
  client.set_keep_alive(true);
  auto res = client.Send("GET", target);
  ASSERT_TRUE(res) << target << ": " << res.error();
  EXPECT_EQ(res->status, 400) << target;
  EXPECT_EQ(res->body, "") << target;
  // The explicit zero length tells the client where the answer ends, which a kept connection
  // needs.
  EXPECT_EQ(res->get_header_value("Content-Length"), "0") << target;
  // The client does not reconnect by itself, so this answer shows that the 400 left the connection
  // open and in step.
  auto next = client.Get("/api/hosts");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(next->body, kHostsJson);
}

// The two bad escapes differ: "%zz" has no hex digits, "%2" ends after one.
INSTANTIATE_TEST_SUITE_P(Targets, WebHttpMalformedTarget,
                         ::testing::Values(MalformedCase{"asterisk", "*"},
                                           MalformedCase{"escape first", "%7E"},
                                           MalformedCase{"bad escape", "/%zz"},
                                           MalformedCase{"escape cut short", "/api/hosts%2"},
                                           MalformedCase{"query alone", "?x"},
                                           MalformedCase{"relative", "api/hosts"},
                                           MalformedCase{"other scheme", "ftp://h/api/hosts"},
                                           MalformedCase{"absolute without host", "http:///"}),
                         NameFromWhat());

// Requests that do not parse get 400 and the end of the connection: what
// follows them cannot be told apart from their rest.
struct RawCase {
  const char* what;
  const char* request;
};

class WebHttpUnparsable : public WebHttpTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(WebHttpUnparsable, Answers400AndCloses) {
  const char* request = GetParam().request;
  // A well-formed request follows each bad one. As the comparison covers all bytes received, a
  // second answer to it would fail the test.
  std::string answer =
      RawExchange(server_.port, std::string(request) + "GET /api/hosts HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")
      << request;
}

// The cases fail at different depths: three in the request line, one in a header value, and the
// last only in the body, after a head that parses.
INSTANTIATE_TEST_SUITE_P(
    Requests, WebHttpUnparsable,
    ::testing::Values(RawCase{"garbage", "garbage\r\n\r\n"},
                      RawCase{"HTTP 2", "GET / HTTP/2.0\r\nHost: x\r\n\r\n"},
                      RawCase{"version in lower case", "GET / http/1.1\r\nHost: x\r\n\r\n"},
                      RawCase{"Content-Length not a number",
                              "GET /api/hosts HTTP/1.1\r\nContent-Length: x\r\n\r\n"},
                      RawCase{
                          "chunk size not a number",
                          "POST /api/hosts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}),
    NameFromWhat());

// HTTP/1.0 and "Connection: close" end the connection after the answer and
// say so; the header and the body go out whole first.
class WebHttpConnectionEnd : public WebHttpTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(WebHttpConnectionEnd, WhenTheClientAsks) {
  const char* request = GetParam().request;
  std::string answer = RawExchange(server_.port, request);
  // The whole answer is compared, so header order counts and any added header breaks this test.
  // The length is that of kHostsJson with its final newline, 82 bytes.
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(std::strlen(kHostsJson)) +
                        "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + kHostsJson)
      << request;
}

// The second case shows that an HTTP/1.0 client is not kept alive even when it asks for it.
INSTANTIATE_TEST_SUITE_P(
    Requests, WebHttpConnectionEnd,
    ::testing::Values(RawCase{"HTTP 1.0", "GET /api/hosts HTTP/1.0\r\n\r\n"},
                      RawCase{"HTTP 1.0 asking to keep alive",
                              "GET /api/hosts HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"},
                      RawCase{"Connection close",
                              "GET /api/hosts HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
