// The HTTP/1.1 server of the overview. One listening socket; a small pool of
// threads runs every connection as a chain of asynchronous steps of its own,
// so a slow or idle client holds up nobody. Requests on a connection are
// read one after the other (pipelined ones too) and answered in order; any
// method token is accepted. A header block over 64 KiB is answered 431, a
// request that does not parse (or is not HTTP/1.x) 400, and both end the
// connection. A body is read and dropped in small pieces.
//
// Memory: a header block of up to 16 KiB costs nothing; beyond that, its
// read buffer counts in one budget of 32 MiB for all connections, and while
// that is spent a growing header block gets 431 at once. An idle connection
// holds no buffer. Connections take as many descriptors as the limit of
// open files leaves (less a few kept); more wait in the backlog.
//
// Time limits: a header block must arrive within 10 s of its first byte; a
// connection that sends nothing for 60 s between requests or within a body,
// or whose client reads nothing of an answer for 60 s, is closed. After its
// last answer a closing connection reads and drops what the client still
// sends for up to 2 s (or 512 KiB). All these are constants of server.cpp.
//
// An exception while a connection is served (from the responder, or memory
// running out) is reported on standard error, one line, and ends that
// connection; the others are served on.
#pragma once
#include <functional>
#include <string_view>

#include "base/status.h"
#include "web/listen_address.h"
#include "web/reply.h"

namespace korvane::web {

// The answer for a request target, made on the thread of worker (0 to
// workers - 1); no other thread ever calls it with the same worker, so each
// worker may keep state of its own. The method plays no role: the server
// leaves the body out of the answer to HEAD by itself.
using Responder = std::function<Reply(int worker, std::string_view target)>;

// Listens on listen (address is its text as given, for messages) with
// workers threads, the calling one among them, and answers until accepting
// fails: returns that failure, or the failure to listen at once. An empty
// host listens on IPv6 and IPv4 alike (IPv4 alone without IPv6).
// REQUIRES: workers >= 1.
Status RunServer(const ListenAddress& listen, std::string_view address, int workers,
                 const Responder& respond);

}  // namespace korvane::web
