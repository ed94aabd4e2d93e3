// How `korvane serve` ends what a client sends: a closing answer reaches the
// client whole even when it sent more after its request, and transfer codings
// it cannot know the end of, or chunk lines it cannot read, are refused 400.
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/cli.h"
#include "support/serve.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

class WebConnectionTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
};

// 20,000 hosts, asked for with "Connection: close" and followed by a stray
// CRLF, read only after the server has written and closed its side: every
// byte of the answer arrives.
TEST_F(WebConnectionTest, AClosingAnswerArrivesWholeAfterExtraInput) {
  FillStore(db(), 20000, 0, 0);
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  auto whole = server.Client()->Get("/api/hosts");
  ASSERT_TRUE(whole) << whole.error();
  ASSERT_GT(whole->body.size(), 1000000u);
  for (const std::string extra : {"\r\n", "GET / HTTP/1.1\r\nHost: x\r\n\r\n"}) {
    int sock = ConnectLoopback(server.port, 4096);
    ASSERT_GE(sock, 0);
    timeval timeout{30, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // The extra input comes after the server has read the request.
    const std::string request = "GET /api/hosts HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(sock, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::send(sock, extra.data(), extra.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(extra.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string answer;
    char chunk[16384];
    for (ssize_t n; (n = ::recv(sock, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, n);
    ::close(sock);
    const size_t body_at = answer.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos);
    EXPECT_EQ(answer.size() - body_at - 4, whole->body.size()) << "the answer was cut short";
  }
}

struct RefusedCase {
  const char* name;
  std::string request;
};

TEST_F(WebConnectionTest, UnknownCodingsAndBadChunkLinesAre400) {
  RunningServer server = StartServe(dir_.path());
  ASSERT_TRUE(server.process);
  const std::string head = "POST /api/hosts HTTP/1.1\r\nHost: x\r\n";
  const RefusedCase cases[] = {
      {"identity", head + "Transfer-Encoding: identity\r\n\r\n"},
      {"gzip before chunked",
       head + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
      {"chunked twice", head + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n"},
      {"oversized chunk extension",
       head + "Transfer-Encoding: chunked\r\n\r\n3;x=" + std::string(200000, 'a') + "\r\nabc\r\n"},
      {"malformed chunk extension",
       head + "Transfer-Encoding: chunked\r\n\r\n3;;\r\nabc\r\n0\r\n\r\n"},
      {"unclosed quote in a chunk extension",
       head + "Transfer-Encoding: chunked\r\n\r\n3;x=\"abc\r\nabc\r\n0\r\n\r\n"},
      {"unclosed quote in a later chunk's extension",
       head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=\"a\\\"\r\nab\r\n0\r\n\r\n"},
  };
  const std::string refused = "HTTP/1.1 400 Bad Request\r\n";
  for (const RefusedCase& c : cases) {
    // At once, not when the connection's idle time runs out.
    const auto start = std::chrono::steady_clock::now();
    std::string answer = RawExchange(server.port, c.request);
    EXPECT_EQ(answer.substr(0, refused.size()), refused) << c.name << ": " << answer.substr(0, 80);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
  }
  // A quoted extension that is closed, with an escaped quote, is read.
  EXPECT_EQ(
      RawExchange(server.port, head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                                      "3;x=\"a\\\"b\"\r\nabc\r\n0\r\n\r\n")
          .substr(0, 15),
      "HTTP/1.1 200 OK");
  // Chunked alone, in any letter case, is read.
  std::string answer = RawExchange(
      server.port,
      head + "Transfer-Encoding: Chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer.substr(0, 80);
}

}  // namespace
}  // namespace korvane::test
