// Serving and routing of `korvane serve`: the start-up line and listen
// address (IPv6 and IPv4), 404s, redirects of unclean paths, failures to
// listen, the signals that end it, and idle connections that must not hold
// up others.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

using std::chrono::seconds;

// Starts the real server as a process for each case and talks to it over loopback, through an HTTP
// client or through plain sockets where the exact bytes or an open connection matter. The
// parameterised fixtures below take the initialised store from this class and add a table of
// cases. A test first starts the server, then sends its request or signal, and then compares the
// answer, the output or the exit status. Cases in which the server must fail to listen wait for
// its exit instead of its port.
class WebRoutingTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
};

// Shared by the 404 and the query suites; what labels the case, path is the request target.
struct PathCase {
  const char* what;
  const char* path;
};

// WithParamInterface instead of TestWithParam, because the fixture already inherits gtest's Test
// through CliTest and a second copy of that base would be ambiguous.
class WebRouting404 : public WebRoutingTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(WebRouting404, OtherPaths) {
  const char* path = GetParam().path;
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  auto res = server.Client()->Get(path);
  ASSERT_TRUE(res) << path;
  // Besides the status, the body and both headers are compared, so an answer in another format
  // fails even if it is a 404.
  EXPECT_EQ(res->status, 404) << path;
  EXPECT_EQ(res->body, "404 page not found\n") << path;
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8") << path;
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
}

// These paths are already clean, so they must get a 404 and not a redirect. A trailing slash or
// other capitals make a different path from /api/hosts.
INSTANTIATE_TEST_SUITE_P(Paths, WebRouting404,
                         ::testing::Values(PathCase{"hosts with a trailing slash", "/api/hosts/"},
                                           PathCase{"api", "/api"},
                                           PathCase{"api with a slash", "/api/"},
                                           PathCase{"favicon", "/favicon.ico"},
                                           PathCase{"index html", "/index.html"},
                                           PathCase{"API in capitals", "/API/hosts"}),
                         NameFromWhat());

// The query plays no role.
class WebRoutingQuery : public WebRoutingTest, public ::testing::WithParamInterface<PathCase> {};

// The same paths without a query are served, so a 200 here shows that the route is chosen by the
// path alone.
TEST_P(WebRoutingQuery, PlaysNoRole) {
  const char* path = GetParam().path;
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  auto res = server.Client()->Get(path);
  ASSERT_TRUE(res) << path;
  EXPECT_EQ(res->status, 200) << path;
}

INSTANTIATE_TEST_SUITE_P(Paths, WebRoutingQuery,
                         ::testing::Values(PathCase{"page", "/?view=all"},
                                           PathCase{"hosts", "/api/hosts?x=1"}),
                         NameFromWhat());

// Paths are compared after percent-decoding, so the redirect target is
// encoded again; the query goes along as it was.
struct RedirectCase {
  const char* what;
  // Sent byte for byte in the request line.
  const char* target;
  // The whole value expected in the Location header.
  const char* location;
};

class WebRoutingRedirect : public WebRoutingTest,
                           public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(WebRoutingRedirect, ToTheCleanForm) {
  const RedirectCase& c = GetParam();
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  // The request is written by hand so that no client library can tidy or encode the target before
  // the server sees it.
  std::string answer =
      RawExchange(server.port, std::string("GET ") + c.target +
                                   " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 301 ")) << c.target << "\n" << answer;
  // The line ends around the header make this a comparison of the whole value; without the last
  // one, "/" would also match "/api/hosts".
  EXPECT_NE(answer.find(std::string("\r\nLocation: ") + c.location + "\r\n"), std::string::npos)
      << c.target << "\n"
      << answer;
}

// Worked case: /a/./b/../d%20e%3F%25 decodes to "/a/./b/../d e?%", is cleaned to "/a/d e?%" and
// encoded again, since a bare "?" would begin a query. A trailing slash is kept, but a trailing
// dot goes together with the slash before it. The last case must come down to one leading slash,
// because a Location that begins with two names a host instead of a path.
INSTANTIATE_TEST_SUITE_P(
    UncleanPaths, WebRoutingRedirect,
    ::testing::Values(
        RedirectCase{"two slashes", "//", "/"}, RedirectCase{"dot", "/./", "/"},
        RedirectCase{"dot dot above the root", "/..", "/"},
        RedirectCase{"dot dot with a query", "/a/../api/hosts?x=1&y", "/api/hosts?x=1&y"},
        RedirectCase{"escaped dot dot", "/x/%2e%2e/api/secrets", "/api/secrets"},
        RedirectCase{"two slashes inside", "/api//hosts/", "/api/hosts/"},
        RedirectCase{"trailing dot", "/api/hosts/.", "/api/hosts"},
        RedirectCase{"dot dot with a trailing slash", "/a/b/../", "/a/"},
        RedirectCase{"escapes encoded again", "/a/./b/../d%20e%3F%25", "/a/d%20e%3F%25"},
        RedirectCase{"empty query", "/x/../?", "/?"},
        RedirectCase{"first segment like a host", "//evil.example/", "/evil.example/"}),
    NameFromWhat());

// The configured address serves when no word is given; the start-up line
// names the address as given.
TEST_F(WebRoutingTest, ConfiguredAddressAndStartLine) {
  // The port is chosen before the server starts, as the configuration file has to name it.
  int port = FreeLoopbackPort();
  std::string address = "127.0.0.1:" + std::to_string(port);
  WriteFile(dir_ / "config.json", R"({"webAddr": ")" + address + R"("})");
  // No address word is passed, so the one in config.json has to be used.
  auto serve = StartServeProcess(dir_.path(), {});
  ASSERT_TRUE(WaitListening(*serve, port)) << serve->err();
  // Compared in full, so by now the server may have printed nothing but this line.
  EXPECT_EQ(serve->out(), StartLine(address));
  HttpClient client(port);
  auto res = client.Get("/api/hosts");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "[]\n");
}

// Whether this machine can listen on the IPv6 loopback address.
bool HasIpv6Loopback() {
  // Without IPv6 support socket() may already fail with -1; the result is then false and nothing
  // is closed.
  int sock = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  // The port is left at 0, so the kernel picks a free one and a port in use cannot make the answer
  // false.
  bool ok = sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (sock >= 0) ::close(sock);
  return ok;
}

// An empty host part is every interface, IPv6 and IPv4 alike; a host given
// is the only address listened on.
struct ListenCase {
  const char* what;
  // IPv6 addresses come with their brackets, since ":" and the port are appended to this.
  std::string host;
  bool v4;
  bool v6;
};

class WebRoutingListen : public WebRoutingTest, public ::testing::WithParamInterface<ListenCase> {};

TEST_P(WebRoutingListen, OnTheAddressesOfItsHostPart) {
  // Every case also tries ::1, even the IPv4 one, where it must not answer; without the interface
  // that refusal would prove nothing.
  if (!HasIpv6Loopback()) {
    GTEST_SKIP() << "this machine has no IPv6 loopback address";
  }
  const ListenCase& c = GetParam();
  const int port = FreeLoopbackPort();
  const std::string address = c.host + ":" + std::to_string(port);
  auto serve = StartServeProcess(dir_.path(), {address});
  // Wait through whichever address it listens on.
  for (int i = 0; i < 1500; ++i) {
    // Up to 1500 tries with 20 ms between them, about 30 seconds of waiting. A server that has
    // already ended stops the loop early, and the checks below then report it.
    if (HttpClient(port, c.v4 ? "127.0.0.1" : "::1").Get("/api/hosts") || serve->Poll()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const char* host : {"127.0.0.1", "::1"}) {
    auto res = HttpClient(port, host).Get("/api/hosts");
    const bool expected = std::string(host) == "::1" ? c.v6 : c.v4;
    // Checks both directions: an address that should answer does, and the other one does not.
    EXPECT_EQ(static_cast<bool>(res), expected)
        << address << " through " << host << ": " << res.error();
    if (res) {
      EXPECT_EQ(res->body, "[]\n") << address << " through " << host;
    }
  }
  // The server must still be running after the refused attempts.
  EXPECT_FALSE(serve->Poll()) << address << ": " << serve->err();
}

INSTANTIATE_TEST_SUITE_P(HostParts, WebRoutingListen,
                         ::testing::Values(ListenCase{"empty host part", "", true, true},
                                           ListenCase{"IPv4 loopback", "127.0.0.1", true, false},
                                           ListenCase{"IPv6 loopback", "[::1]", false, true}),
                         NameFromWhat());

// Ctrl+C and SIGTERM end the server at once, whatever its connections do.
struct SignalCase {
  const char* what;
  // Also fixes the expected exit status, 128 plus this number.
  int signal;
};

class WebRoutingSignal : public WebRoutingTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(WebRoutingSignal, EndsTheServerAtOnce) {
  const int signal = GetParam().signal;
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  // Stays open and silent until after the exit, so a server that waited for its clients to finish
  // would miss the limit of 5 seconds.
  int idle = ConnectLoopback(server.port);
  ASSERT_GE(idle, 0);
  ASSERT_EQ(::kill(server.process->pid(), signal), 0);
  // On Linux SIGINT is 2 and SIGTERM is 15, so 130 and 143 are expected.
  EXPECT_EQ(server.process->WaitExit(seconds(5)), 128 + signal) << "signal " << signal;
  ::close(idle);
}

INSTANTIATE_TEST_SUITE_P(Signals, WebRoutingSignal,
                         ::testing::Values(SignalCase{"interrupt", SIGINT},
                                           SignalCase{"terminate", SIGTERM}),
                         NameFromWhat());

// With busy set, address is not used and the real one is known only at run time, hence the
// placeholder in message.
struct ListenFailureCase {
  const char* what;
  bool busy;            // the address is 127.0.0.1 with a port that another socket listens on
  std::string address;  // else this one
  std::string message;  // "@": the busy address
};

class WebRoutingListenFailure : public WebRoutingTest,
                                public ::testing::WithParamInterface<ListenFailureCase> {};

TEST_P(WebRoutingListenFailure, EndsWithStatus1) {
  const ListenFailureCase& c = GetParam();
  // A port that another socket listens on.
  int busy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel choose. The chosen port is known only after bind, so getsockname has to
  // come later and writes it back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The socket keeps listening until the server has exited; closed earlier, it would free the port
  // and the server could start.
  ASSERT_EQ(::listen(busy, 1), 0);
  ASSERT_EQ(::getsockname(busy, reinterpret_cast<sockaddr*>(&addr), &size), 0);
  std::string busy_address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  const std::string address = c.busy ? busy_address : c.address;
  std::string message = c.message;
  if (const size_t at = message.find('@'); at != std::string::npos)
    message.replace(at, 1, busy_address);
  // The second word must change nothing: the start-up line and the message still name only the
  // first.
  auto serve = StartServeProcess(dir_.path(), {address, "ignored"});
  EXPECT_EQ(serve->WaitExit(seconds(30)), 1) << address;
  // The start-up line is expected even though listening fails, so it has to be printed before the
  // attempt.
  EXPECT_EQ(serve->out(), StartLine(address)) << address;
  EXPECT_EQ(serve->err(), message) << address;
  ::close(busy);
}

// 65536 is one more than the largest port. In ::1:8099 the last colon could belong to the address
// as well as to the port, which is why brackets are demanded.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebRoutingListenFailure,
    ::testing::Values(
        ListenFailureCase{"port in use", true, "",
                          "fehler: listen tcp @: bind: Address already in use\n"},
        ListenFailureCase{
            "no port", false, "localhost",
            "fehler: listen tcp: Adresse \"localhost\": Port fehlt (erwartet host:port)\n"},
        ListenFailureCase{"port name", false, "127.0.0.1:http",
                          "fehler: listen tcp: Adresse \"127.0.0.1:http\": ungueltiger Port "
                          "\"http\" (erwartet 0 bis "
                          "65535)\n"},
        ListenFailureCase{"port too large", false, ":65536",
                          "fehler: listen tcp: Adresse \":65536\": ungueltiger Port \"65536\" "
                          "(erwartet 0 bis 65535)\n"},
        ListenFailureCase{"IPv6 without brackets", false, "::1:8099",
                          "fehler: listen tcp: Adresse \"::1:8099\": IPv6-Adressen stehen in "
                          "eckigen Klammern, etwa "
                          "[::1]:8099\n"}),
    NameFromWhat());

// Connections that send nothing must not keep others waiting: the answer
// comes while all of them are still open.
TEST_F(WebRoutingTest, IdleConnectionsDoNotStarveOthers) {
  // All 16 connections are made before the request and closed only after its answer, so a server
  // that gave each silent client one of a few threads could run out of them here.
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    int sock = ConnectLoopback(server.port);
    ASSERT_GE(sock, 0);
    idle.push_back(sock);
  }
  auto res = server.Client()->Get("/api/hosts");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "[]\n");
  for (int sock : idle) {
    char byte;
    // Still open: nothing to read yet, and no end of stream.
    EXPECT_EQ(::recv(sock, &byte, 1, MSG_DONTWAIT), -1);
    // A reset connection would also make recv return -1, but with another errno, so both checks
    // are needed to show it is open.
    EXPECT_EQ(errno, EAGAIN);
    ::close(sock);
  }
}

}  // namespace
}  // namespace korvane::test
