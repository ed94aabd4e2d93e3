// Splits and checks a listen address before the server binds, so a malformed
// one is reported by what is wrong with it rather than a bare bind failure.
#include "web/listen_address.h"

#include <netdb.h>
#include <sys/socket.h>

#include <charconv>

#include "base/quote.h"

namespace korvane::web {

namespace {

// Turns a listen address into a host and a port number, or into an error that quotes the whole
// address. The text is split and checked first, and the host is looked up last, so a malformed
// address costs no name resolution.
Status AddressError(std::string_view address, std::string_view what) {
  return Status::Error("listen tcp: Adresse " + Quote(address) + ": " + std::string(what));
}

// Only the lookup's success counts; the addresses found are freed unused.
Status CheckResolves(std::string_view address, const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0) return AddressError(address, "Host " + Quote(host) + ": " + ::gai_strerror(rc));
  ::freeaddrinfo(found);
  return Status();
}

}  // namespace

Result<ListenAddress> ParseListenAddress(std::string_view address) {
  if (address.empty()) return ListenAddress{"", 80};
  // The last colon separates the port, as an IPv6 host has colons of its own: "[::1]:8099" splits
  // into "[::1]" and "8099", and the brackets are then removed.
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos)
    return Fail(AddressError(address, "Port fehlt (erwartet host:port)"));
  std::string_view host = address.substr(0, colon);
  std::string_view port = address.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return Fail(AddressError(address, "IPv6-Adressen stehen in eckigen Klammern, etwa [::1]:8099"));
  }
  int number = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  // from_chars stops at the first character that is no digit, so "80x" yields 80 but is refused
  // because end falls short. 65536 parses and fails the range check.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 ||
      number > 65535) {
    return Fail(
        AddressError(address, "ungueltiger Port " + Quote(port) + " (erwartet 0 bis 65535)"));
  }
  ListenAddress parsed{std::string(host), number};
  // An empty host, as in ":8099", has no name to look up.
  if (!parsed.host.empty()) {
    Status resolves = CheckResolves(address, parsed.host);
    if (!resolves.ok()) return Fail(resolves);
  }
  return parsed;
}

}  // namespace korvane::web
