// The listen address of the overview: "host:port" into the parts the server
// binds to, with a clear message for every malformed form.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane::web {

struct ListenAddress {
  std::string host;  // numeric or a name; empty for every interface
  int port = 0;
};

// "host:port", "[v6]:port" or ":port" (every interface, IPv6 and IPv4); ""
// is port 80 on every interface. The host must resolve.
Result<ListenAddress> ParseListenAddress(std::string_view address);

}  // namespace korvane::web
