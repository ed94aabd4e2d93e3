// The overview's server on Boost.Asio with Beast's HTTP parser. This is the
// only file that includes them: they take long to compile, and the rest of
// the web code stays plain C++. Their errors travel as error codes, never as
// exceptions. Connections are chains of completion handlers rather than C++
// coroutines, which this Asio supports with g++ only, not with the clang of
// the fuzz builds.
#include "web/server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace korvane::web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// The limits of every connection, tunable here only (the manual page lists
// them). A request's header block must arrive within kHeaderTime of its
// first byte; a connection that sends nothing for kIdleTime between requests
// is closed, and so is one whose client reads nothing of an answer for
// kWriteTime. After its last answer a closing connection stops sending,
// reads and drops what the client still sends for up to kLingerTime (or
// kLingerBytes), and then closes, so that the client receives every byte.
constexpr auto kHeaderTime = std::chrono::seconds(10);
constexpr auto kIdleTime = std::chrono::seconds(60);
constexpr auto kWriteTime = std::chrono::seconds(60);
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 512 * 1024;

// Memory: one budget for all connections. A header block of up to kFreeHeader
// bytes (any browser's) costs nothing of it; beyond that, a connection's read
// buffer is counted in the shared kHeaderBudget, and a header block that
// would grow while the budget is spent gets 431 at once instead of at
// kHeaderLimit. So a thousand clients flooding header lines hold about
// kFreeHeader each plus the budget, and an idle connection no buffer at all.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr size_t kFreeHeader = 16 * 1024;
constexpr std::int64_t kHeaderBudget = 32 * 1024 * 1024;
// The read buffer holds a header block and at most one read beyond.
constexpr size_t kBufferLimit = kHeaderLimit + 16 * 1024;
// A body is dropped in reads of this size; so is what a closing client sends.
constexpr size_t kDropRead = 16 * 1024;
// Descriptors kept free of connections, for the store files and the listener.
constexpr long kSpareDescriptors = 64;
// Connections taken from the backlog at once.
constexpr int kAcceptBurst = 256;
// How long accepting pauses when the process is out of descriptors or memory,
// or holds as many connections as it takes.
constexpr auto kAcceptPause = std::chrono::milliseconds(50);

// Bytes of read buffers counted in the budget, and open connections.
std::atomic<std::int64_t> budget_used{0};
std::atomic<long> open_connections{0};

// The worker whose thread runs the current code; set once per pool thread.
thread_local int current_worker = 0;

class Connection;

// The connections that wait for a request, the one that has waited longest
// first: at the cap of connections it makes room for a new client, so that
// clients that connect and send nothing cannot keep everyone else out. A
// connection with a request in progress is never in it. Any thread; each
// connection's place in it is kept under its lock.
class IdleConnections {
 public:
  void Enter(const std::shared_ptr<Connection>& connection);
  void Leave(Connection& connection);
  bool Any() {
    std::lock_guard lock(mutex_);
    return !idle_.empty();
  }
  // Takes the connection idle longest out of the list; null when none is
  // idle.
  std::shared_ptr<Connection> TakeOldest();

 private:
  std::mutex mutex_;
  std::list<std::weak_ptr<Connection>> idle_;
};

IdleConnections idle_connections;

// A request as far as the overview looks at it: method, target, version and
// whether the client waits for "100 Continue". Every other header field is
// skipped as it is parsed and body bytes are dropped as they arrive, so a
// request costs no memory beyond the read buffer whatever it carries. A
// Transfer-Encoding other than exactly "chunked" is refused: the body's end
// could not be known.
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
                     error_code& ec) override {
    if (name == http::field::expect && beast::iequals(value, "100-continue"))
      expects_continue_ = true;
    if (name == http::field::transfer_encoding) {
      http::token_list codings{value};
      auto first = codings.begin();
      if (first == codings.end() || !beast::iequals(*first, "chunked") ||
          std::next(first) != codings.end()) {
        ec = http::error::bad_transfer_encoding;
      }
    }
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

// Whether the bytes the parser has not taken yet, while it reads a chunked
// body, begin with a whole chunk line (after the line end that closes the
// chunk before) whose extensions hold a quoted text that is never closed.
// A quoted text cannot hold a line end; the parser would wait for its close
// quote for ever, where the line is a bad request at once.
bool UnclosedQuoteInChunkLine(std::string_view pending) {
  if (pending.starts_with("\r\n")) pending.remove_prefix(2);
  const size_t end = pending.find('\n');
  if (end == std::string_view::npos) return false;
  const std::string_view line = pending.substr(0, end);
  const size_t extensions = line.find(';');
  if (extensions == std::string_view::npos) return false;
  bool quoted = false;
  for (size_t i = extensions; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    }
  }
  return quoted;
}

bool IsHttpError(const error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category();
}

// What a failed read deserves: nothing when the client went away (or closed
// between requests, or ran out of time), else the status of the refusal. A
// limit reached past the header is a chunk line too long: a bad request.
int RefusalStatus(const error_code& ec, bool header_done) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
    return header_done ? 400 : 431;
  if (!IsHttpError(ec) || ec == http::error::end_of_stream || ec == http::error::partial_message)
    return 0;
  return 400;
}

// One connection: a chain of asynchronous steps (wait for a request, read
// its header block, perhaps send "100 Continue" and drop a body, answer,
// again), each started by the one before, so at most one socket operation is
// pending; the socket and the deadline's timer share a strand, so any pool
// thread may run the next step but never two at once. The pending
// operation's handler owns the connection; the timer's only watches it, and
// when the deadline passes closes the socket, which ends the pending step.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const Responder& respond)
      : socket_(std::move(socket)),
        deadline_(socket_.get_executor()),
        buffer_(kBufferLimit),
        respond_(respond) {
    open_connections.fetch_add(1, std::memory_order_relaxed);
  }
  ~Connection() {
    idle_connections.Leave(*this);
    Account(0);
    open_connections.fetch_sub(1, std::memory_order_relaxed);
  }

  // Closes the connection, from its own strand, to make room for another;
  // one whose request began meanwhile answers it instead. REQUIRES: it was
  // taken out of idle_connections.
  void Evict() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->request_) return;
      error_code ignored;
      self->socket_.close(ignored);
    });
  }

  void Start() {
    // Head and body go out in one write, but pipelined answers follow each
    // other without waiting for the client's acknowledgement.
    error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    WaitForRequest();
  }

 private:
  // The deadline of the next steps: when it passes, the socket closes.
  void Expire(std::chrono::steady_clock::duration after) {
    deadline_.expires_after(after);
    deadline_.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) {
        error_code ignored;
        self->socket_.close(ignored);
      }
    });
  }

  // Counts the buffer's bytes beyond the free allowance in the budget (or
  // the given capacity, 0 when the connection ends).
  void Account(size_t capacity) {
    const std::int64_t held =
        capacity > kFreeHeader ? static_cast<std::int64_t>(capacity - kFreeHeader) : 0;
    budget_used.fetch_add(held - counted_, std::memory_order_relaxed);
    counted_ = held;
  }

  // An idle connection keeps no buffer; the first byte of a request starts
  // its header's time.
  void WaitForRequest() {
    if (buffer_.size() > 0) return StartHeader();
    if (buffer_.capacity() > 0) {
      buffer_.shrink_to_fit();
      Account(buffer_.capacity());
    }
    Expire(kIdleTime);
    idle_connections.Enter(shared_from_this());
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
      idle_connections.Leave(*self);
      if (!ec) self->StartHeader();
    });
  }

  void StartHeader() {
    request_.emplace();
    Expire(kHeaderTime);
    ReadHeader();
  }

  void ReadHeader() {
    if (buffer_.size() >= kFreeHeader &&
        budget_used.load(std::memory_order_relaxed) >= kHeaderBudget) {
      return Refuse(http::error::header_limit);
    }
    http::async_read_some(socket_, buffer_, *request_,
                          [self = shared_from_this()](error_code ec, size_t) {
                            self->Account(self->buffer_.capacity());
                            if (ec) return self->Refuse(ec);
                            if (!self->request_->is_header_done()) return self->ReadHeader();
                            self->OnHeader();
                          });
  }

  void OnHeader() {
    if (request_->version() < 10 || request_->version() >= 20)
      return Refuse(http::error::bad_version);
    if (request_->is_done()) return Answer();
    Expire(kIdleTime);
    if (!request_->expects_continue() || request_->version() != 11) return ReadBody();
    asio::async_write(socket_, asio::buffer(kContinueHead.data(), kContinueHead.size()),
                      [self = shared_from_this()](error_code ec, size_t) {
                        if (!ec) self->ReadBody();
                      });
  }

  // The parser drops the body as it arrives, in pieces of at most one read;
  // a client that sends none of it for kIdleTime is cut off.
  void ReadBody() {
    if (request_->chunked() && UnclosedQuoteInChunkLine(PendingBytes())) {
      return Refuse(http::error::bad_chunk_extension);
    }
    // The parser reads as much as the buffer has room for; an emptied
    // buffer would otherwise take the body in reads of 512 bytes, each an
    // operation of its own.
    if (buffer_.capacity() < kDropRead) buffer_.reserve(kDropRead);
    http::async_read_some(socket_, buffer_, *request_,
                          [self = shared_from_this()](error_code ec, size_t) {
                            self->Account(self->buffer_.capacity());
                            if (ec) return self->Refuse(ec);
                            if (!self->request_->is_done()) {
                              self->Expire(kIdleTime);
                              return self->ReadBody();
                            }
                            self->Answer();
                          });
  }

  std::string_view PendingBytes() const {
    const auto data = buffer_.data();
    return std::string_view(static_cast<const char*>(data.data()), data.size());
  }

  void Answer() {
    close_ = request_->version() < 11 || !request_->keep_alive();
    reply_ = respond_(current_worker, request_->target());
    head_ = ReplyHead(reply_, close_);
    body_ = reply_.body && request_->method() != "HEAD" ? std::string_view(*reply_.body)
                                                        : std::string_view();
    request_.reset();
    Write();
  }

  // Writes what is left of head_ and body_; each step that the client takes
  // some of gives it kWriteTime again.
  void Write() {
    if (head_.empty() && body_.empty()) return OnWritten();
    Expire(kWriteTime);
    std::array<asio::const_buffer, 2> out = {asio::buffer(head_), asio::buffer(body_)};
    socket_.async_write_some(out, [self = shared_from_this()](error_code ec, size_t n) {
      if (ec) return;
      const size_t from_head = std::min(n, self->head_.size());
      self->head_.erase(0, from_head);
      self->body_.remove_prefix(n - from_head);
      self->Write();
    });
  }

  void OnWritten() {
    reply_ = Reply();
    if (close_) return Linger();
    WaitForRequest();
  }

  void Refuse(const error_code& ec) {
    int status = RefusalStatus(ec, request_ && request_->is_header_done());
    request_.reset();
    if (status == 0) return;
    close_ = true;
    head_ = ReplyHead(BareReply(status), true);
    body_ = {};
    Write();
  }

  // The answer is out: the end of the stream follows it, and what the client
  // still sends is read and dropped for a while, so that closing the socket
  // with unread input (which resets the connection and may destroy the
  // answer before the client has read it) comes only after that.
  void Linger() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    buffer_.shrink_to_fit();
    Account(0);
    Expire(kLingerTime);
    Drop();
  }

  void Drop() {
    socket_.async_read_some(buffer_.prepare(kDropRead),
                            [self = shared_from_this()](error_code ec, size_t n) {
                              self->Account(self->buffer_.capacity());
                              self->dropped_ += n;
                              if (ec || self->dropped_ >= kLingerBytes) return;
                              self->Drop();
                            });
  }

  friend class IdleConnections;

  tcp::socket socket_;
  // Its place among the idle connections while it is there.
  std::optional<std::list<std::weak_ptr<Connection>>::iterator> idle_entry_;
  asio::steady_timer deadline_;
  beast::flat_buffer buffer_;
  const Responder& respond_;
  std::optional<RequestParser> request_;
  Reply reply_;            // kept until written: body_ views its body
  std::string head_;       // what is left to write of the head
  std::string_view body_;  // what is left to write of the body
  bool close_ = false;
  std::int64_t counted_ = 0;  // bytes of buffer_ in the budget
  size_t dropped_ = 0;        // bytes read and dropped while lingering
};

void IdleConnections::Enter(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  connection->idle_entry_ = idle_.insert(idle_.end(), connection);
}

void IdleConnections::Leave(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (!connection.idle_entry_) return;
  idle_.erase(*connection.idle_entry_);
  connection.idle_entry_.reset();
}

std::shared_ptr<Connection> IdleConnections::TakeOldest() {
  std::lock_guard lock(mutex_);
  for (auto entry = idle_.begin(); entry != idle_.end(); ++entry) {
    // A connection that is ending takes its entry out in its destructor,
    // which waits for this lock.
    std::shared_ptr<Connection> oldest = entry->lock();
    if (!oldest) continue;
    idle_.erase(entry);
    oldest->idle_entry_.reset();
    return oldest;
  }
  return nullptr;
}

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
      : io_(io),
        acceptor_(std::move(acceptor)),
        pause_(io),
        respond_(respond),
        address_(address),
        most_(ConnectionCap()) {
    // So that taking the waiting connections never blocks.
    error_code ignored;
    acceptor_.non_blocking(true, ignored);
  }

  void Accept() {
    // At the cap, a client that waits in the backlog takes the place of the
    // connection idle longest; with none idle, it waits until one ends.
    if (open_connections.load(std::memory_order_relaxed) >= most_) {
      if (!idle_connections.Any()) return Pause();
      return acceptor_.async_wait(tcp::acceptor::wait_read, [this](error_code ec) {
        if (ec) return Accept();
        error_code accepted;
        tcp::socket socket(acceptor_.accept(asio::make_strand(io_), accepted));
        if (accepted) return OnAccepted(accepted, std::move(socket));
        if (auto oldest = idle_connections.TakeOldest()) oldest->Evict();
        OnAccepted(accepted, std::move(socket));
      });
    }
    acceptor_.async_accept(asio::make_strand(io_), [this](error_code ec, tcp::socket socket) {
      OnAccepted(ec, std::move(socket));
    });
  }
  const Status& failure() const { return failure_; }

 private:
  void OnAccepted(error_code ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<Connection>(std::move(socket), respond_)->Start();
      AcceptWaiting();
    } else if (!PassingAcceptError(ec)) {
      failure_ = ListenError(address_, "accept", ec);
      io_.stop();
      return;
    } else if (OutOfResources(ec)) {
      // The connection waits in the backlog until a descriptor is free again.
      return Pause();
    }
    Accept();
  }

  // Takes the connections already waiting in the backlog, up to a burst,
  // without waiting a turn for each: under a crowd of busy connections
  // every handler waits behind all of theirs, and a new client must not
  // wait behind every client that connected before it.
  void AcceptWaiting() {
    for (int taken = 0; taken < kAcceptBurst; ++taken) {
      if (open_connections.load(std::memory_order_relaxed) >= most_) return;
      error_code ec;
      tcp::socket socket(acceptor_.accept(asio::make_strand(io_), ec));
      if (ec) return;  // none waiting (or a failure, which the next accept reports)
      std::make_shared<Connection>(std::move(socket), respond_)->Start();
    }
  }

  void Pause() {
    pause_.expires_after(kAcceptPause);
    pause_.async_wait([this](error_code) { Accept(); });
  }

  // As many connections as descriptors, less those kept for the rest.
  static long ConnectionCap() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1L << 20;
    return std::max(16L, static_cast<long>(limit.rlim_cur) - kSpareDescriptors);
  }

  asio::io_context& io_;
  tcp::acceptor acceptor_;
  asio::steady_timer pause_;
  const Responder& respond_;
  std::string_view address_;
  const long most_;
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

// Writes "serve: Verbindung abgebrochen: <what>" to standard error as one
// line. It allocates nothing, so that it also works when memory ran out: a
// long text is cut, a line feed in it becomes a space.
void ReportAbandoned(const char* what) noexcept {
  constexpr std::string_view kPrefix = "serve: Verbindung abgebrochen: ";
  char line[512];
  size_t size = kPrefix.copy(line, kPrefix.size());
  const size_t length = ::strnlen(what, sizeof line - 1 - size);
  std::memcpy(line + size, what, length);
  std::replace(line + size, line + size + length, '\n', ' ');
  size += length;
  line[size++] = '\n';
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, size);
}

// Runs the io_context on this thread until it is stopped. An exception from
// a handler (memory running out, say) is reported and the io_context runs
// on. A connection's step held its connection, which ends with it while the
// others go on; a step of accepting that throws leaves no accept pending, so
// accepting ends with it.
void RunUntilStopped(asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (const std::exception& error) {
      ReportAbandoned(error.what());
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
