// The server itself, with a responder of the test's own: an exception while
// a connection is served is reported on standard error and the server goes
// on serving.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/serve.h"
#include "web/server.h"

namespace korvane::web {
namespace {

// In a child process: a client asks for /kaputt, whose responder throws,
// then for /weiter, whose responder ends the process with status 7. So the
// status shows that the server answered after the exception, and standard
// error that the exception was reported, once, as one line.
TEST(WebServerDeathTest, AnExceptionIsReportedAndServingGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int port = test::FreeLoopbackPort();
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const auto serve = [&] {
    std::thread client([port] {
      for (int tries = 0; tries < 500; ++tries) {
        const int sock = test::ConnectLoopback(port);
        if (sock >= 0) {
          ::close(sock);
          break;
        }
        ::usleep(10'000);
      }
      (void)test::RawExchange(port, "GET /kaputt HTTP/1.1\r\n\r\n");
      (void)test::RawExchange(port, "GET /weiter HTTP/1.1\r\n\r\n");
      std::_Exit(1);  // the server gave no answer for /weiter
    });
    client.detach();
    const Responder respond = [](int, std::string_view target) -> Reply {
      if (target == "/kaputt") throw std::runtime_error("Probe\nzweite Zeile");
      std::_Exit(7);
    };
    (void)RunServer({"127.0.0.1", port}, address, 1, respond);
    std::_Exit(2);  // the server stopped
  };
  EXPECT_EXIT(serve(), ::testing::ExitedWithCode(7),
              "^serve: Verbindung abgebrochen: Probe zweite Zeile\n$");
}

}  // namespace
}  // namespace korvane::web
