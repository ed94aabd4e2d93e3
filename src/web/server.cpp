// The overview's server on Boost.Asio with Beast's HTTP parser. This is the
// only file that includes them: they take long to compile, and the rest of
// the web code stays plain C++. Errors travel as error codes, never as
// exceptions. Connections are chains of completion handlers rather than C++
// coroutines, which this Asio supports with g++ only, not with the clang of
// the fuzz builds.
#include "web/server.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

namespace korvane::web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// Like common servers: a header block this large is no mistake of a browser.
constexpr std::uint32_t kHeaderLimit = 1024 * 1024;
// The read buffer holds a header block and at most one read (64 KiB) beyond.
constexpr size_t kBufferLimit = kHeaderLimit + 64 * 1024;
// An idle connection keeps no more buffer than this.
constexpr size_t kIdleBuffer = 4096;
// How long accepting pauses when the process is out of descriptors or memory.
constexpr auto kAcceptPause = std::chrono::milliseconds(50);

// The worker whose thread runs the current code; set once per pool thread.
thread_local int current_worker = 0;

// A request as far as the overview looks at it: method, target, version and
// whether the client waits for "100 Continue". Every other header field is
// skipped as it is parsed and body bytes are dropped as they arrive, so a
// request costs no memory beyond the read buffer whatever it carries.
class RequestParser final : public http::basic_parser<true> {
 public:
  RequestParser() {
    header_limit(kHeaderLimit);
    // No limit: the body is dropped as it arrives. (boost::none would mean
    // the same, but this Beast compares every length against it as if it
    // were smaller than any.)
    body_limit(std::numeric_limits<std::uint64_t>::max());
  }
  const std::string& method() const { return method_; }
  const std::string& target() const { return target_; }
  int version() const { return version_; }
  bool expects_continue() const { return expects_continue_; }

 private:
  void on_request_impl(http::verb, beast::string_view method, beast::string_view target,
                       int version, error_code&) override {
    method_.assign(method.data(), method.size());
    target_.assign(target.data(), target.size());
    version_ = version;
  }
  void on_response_impl(int, beast::string_view, int, error_code&) override {}
  void on_field_impl(http::field name, beast::string_view, beast::string_view value,
                     error_code&) override {
    if (name == http::field::expect && beast::iequals(value, "100-continue"))
      expects_continue_ = true;
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  size_t on_body_impl(beast::string_view body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code&) override {
    return body.size();
  }
  void on_finish_impl(error_code&) override {}

  std::string method_;
  std::string target_;
  int version_ = 0;
  bool expects_continue_ = false;
};

bool IsHttpError(const error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category();
}

// What a failed read deserves: nothing when the client went away (or closed
// between requests), else the status of the refusal.
int RefusalStatus(const error_code& ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return 431;
  if (!IsHttpError(ec) || ec == http::error::end_of_stream || ec == http::error::partial_message)
    return 0;
  return 400;
}

// One connection: a chain of asynchronous steps (read a header block, perhaps
// send "100 Continue" and drop a body, answer, again), each started by the
// one before, so at most one operation is pending and any pool thread may run
// the next step. The pending operation's handler owns the connection; it
// ends when the chain stops.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const Responder& respond)
      : socket_(std::move(socket)), buffer_(kBufferLimit), respond_(respond) {}

  void Start() {
    // Head and body go out in one write, but pipelined answers follow each
    // other without waiting for the client's acknowledgement.
    error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    ReadHeader();
  }

 private:
  void ReadHeader() {
    request_.emplace();
    http::async_read_header(
        socket_, buffer_, *request_,
        [self = shared_from_this()](error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(error_code ec) {
    if (!ec && (request_->version() < 10 || request_->version() >= 20))
      ec = http::error::bad_version;
    if (ec) return Refuse(ec);
    if (request_->is_done()) return Answer();
    if (!request_->expects_continue() || request_->version() != 11) return ReadBody();
    asio::async_write(socket_, asio::buffer(kContinueHead.data(), kContinueHead.size()),
                      [self = shared_from_this()](error_code ec, size_t) {
                        if (!ec) self->ReadBody();
                      });
  }

  // The parser drops the body as it arrives, in pieces of at most one read.
  void ReadBody() {
    http::async_read(socket_, buffer_, *request_,
                     [self = shared_from_this()](error_code ec, size_t) {
                       if (ec) return self->Refuse(ec);
                       self->Answer();
                     });
  }

  void Answer() {
    close_ = request_->version() < 11 || !request_->keep_alive();
    reply_ = respond_(current_worker, request_->target());
    head_ = ReplyHead(reply_, close_);
    std::array<asio::const_buffer, 2> out = {asio::buffer(head_), asio::const_buffer()};
    if (reply_.body && request_->method() != "HEAD") out[1] = asio::buffer(*reply_.body);
    asio::async_write(socket_, out,
                      [self = shared_from_this()](error_code ec, size_t) { self->OnAnswered(ec); });
  }

  void OnAnswered(error_code ec) {
    reply_ = Reply();
    if (ec) return;
    if (close_) return Close();
    if (buffer_.size() == 0 && buffer_.capacity() > kIdleBuffer) buffer_.shrink_to_fit();
    ReadHeader();
  }

  void Refuse(const error_code& ec) {
    int status = RefusalStatus(ec);
    if (status == 0) return;
    head_ = ReplyHead(BareReply(status), true);
    asio::async_write(socket_, asio::buffer(head_),
                      [self = shared_from_this()](error_code, size_t) { self->Close(); });
  }

  // The client reads to the end of the answer; the socket closes with the
  // last handler.
  void Close() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
  }

  tcp::socket socket_;
  beast::flat_buffer buffer_;
  const Responder& respond_;
  std::optional<RequestParser> request_;
  Reply reply_;  // kept until written: the write reads its body
  std::string head_;
  bool close_ = false;
};

Status ListenError(std::string_view address, std::string_view step, const error_code& ec) {
  std::string text = "listen tcp ";
  text += address;
  text += ": ";
  text += step;
  text += ": ";
  text += ec.message();
  return Status::Error(std::move(text));
}

// Errors of accept() that concern one connection or a passing shortage;
// accepting goes on after them. The rest mean the listening socket is gone.
bool PassingAcceptError(const error_code& ec) {
  return ec != asio::error::bad_descriptor && ec != asio::error::invalid_argument &&
         ec != asio::error::not_socket && ec != asio::error::operation_aborted &&
         ec != asio::error::fault;
}

bool OutOfResources(const error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec.value() == ENFILE;
}

// Accepts connections one after the other until accept() fails for good;
// then records the failure and stops the server.
class Acceptor {
 public:
  Acceptor(asio::io_context& io, tcp::acceptor acceptor, const Responder& respond,
           std::string_view address)
      : io_(io), acceptor_(std::move(acceptor)), pause_(io), respond_(respond), address_(address) {}

  void Accept() {
    acceptor_.async_accept(
        [this](error_code ec, tcp::socket socket) { OnAccepted(ec, std::move(socket)); });
  }
  const Status& failure() const { return failure_; }

 private:
  void OnAccepted(error_code ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<Connection>(std::move(socket), respond_)->Start();
    } else if (!PassingAcceptError(ec)) {
      failure_ = ListenError(address_, "accept", ec);
      io_.stop();
      return;
    } else if (OutOfResources(ec)) {
      // The connection waits in the backlog until a descriptor is free again.
      pause_.expires_after(kAcceptPause);
      pause_.async_wait([this](error_code) { Accept(); });
      return;
    }
    Accept();
  }

  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::steady_timer pause_;
  const Responder& respond_;
  std::string_view address_;
  Status failure_;
};

// Where to listen: the host's addresses in resolver order, or for every
// interface IPv6 (with IPv4 through mapped addresses) and IPv4 alone.
Result<std::vector<tcp::endpoint>> Endpoints(asio::io_context& io, const ListenAddress& listen,
                                             std::string_view address) {
  const auto port = static_cast<unsigned short>(listen.port);
  if (listen.host.empty()) return std::vector<tcp::endpoint>{{tcp::v6(), port}, {tcp::v4(), port}};
  tcp::resolver resolver(io);
  error_code ec;
  auto found = resolver.resolve(listen.host, std::to_string(listen.port),
                                tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) return Fail(ListenError(address, "resolve", ec));
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : found) endpoints.push_back(entry.endpoint());
  return endpoints;
}

// Whether a failure on the IPv6 socket of every interface means only that
// the machine has no IPv6, so IPv4 alone is next.
bool NoIpv6(const error_code& ec) {
  return ec == asio::error::address_family_not_supported || ec.value() == EADDRNOTAVAIL ||
         ec.value() == EPROTONOSUPPORT;
}

Result<tcp::acceptor> Listen(asio::io_context& io, const ListenAddress& listen,
                             std::string_view address) {
  auto endpoints = Endpoints(io, listen, address);
  if (!endpoints) return Fail(endpoints.error());
  Status last = ListenError(address, "resolve", asio::error::host_not_found);
  for (const tcp::endpoint& endpoint : *endpoints) {
    const bool every_v6 = listen.host.empty() && endpoint.address().is_v6();
    tcp::acceptor acceptor(io);
    error_code ec;
    std::string_view step = "socket";
    acceptor.open(endpoint.protocol(), ec);
    // Plain address reuse only: a port that another server listens on must fail.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && every_v6) acceptor.set_option(asio::ip::v6_only(false), ec);
    if (!ec) {
      step = "bind";
      acceptor.bind(endpoint, ec);
    }
    if (!ec) {
      step = "listen";
      acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (!ec) return acceptor;
    last = ListenError(address, step, ec);
    if (listen.host.empty() && !(every_v6 && NoIpv6(ec))) break;
  }
  return Fail(last);
}

// Runs the io_context on this thread until it is stopped. An exception from
// one handler (memory running out, say) ends only that handler's connection.
void RunUntilStopped(asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

Status RunServer(const ListenAddress& listen, std::string_view address, int workers,
                 const Responder& respond) {
  asio::io_context io(workers);
  auto acceptor = Listen(io, listen, address);
  if (!acceptor) return acceptor.error();
  Acceptor acceptor_loop(io, std::move(*acceptor), respond, address);
  acceptor_loop.Accept();
  std::vector<std::thread> threads;
  for (int worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back([&io, worker] {
        current_worker = worker;
        RunUntilStopped(io);
      });
    } catch (const std::system_error&) {
      break;  // fewer threads serve all the same
    }
  }
  current_worker = 0;
  RunUntilStopped(io);
  for (std::thread& thread : threads) thread.join();
  return acceptor_loop.failure();
}

}  // namespace korvane::web
