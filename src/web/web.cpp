// Serve: prepares the page template, prints the start-up line, opens one
// reader of the store per server thread and runs the server until accepting
// fails.
#include "web/web.h"

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "web/body_cache.h"
#include "web/handlers.h"
#include "web/listen_address.h"
#include "web/overview.h"
#include "web/routes.h"
#include "web/server.h"
#include "web/store_reader.h"

namespace korvane::web {

namespace {

// About one thread per core: requests are answered from kept bodies, and a
// thread that makes a body anew leaves the others to serve.
int WorkerCount() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 2, 16);
}

// Every connection holds a descriptor; the soft limit (often 1,024) would let
// a crowd of idle clients keep everyone else out long before memory would.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

Status Serve(store::Db& db, std::string_view address, OutStream& out) {
  Status prepared = PrepareOverview();
  if (!prepared.ok()) return prepared;
  // The line goes out before listening, so it is there when listening fails.
  std::string line = "Korvane-Overview (read-only) auf http://";
  line += address;
  line += "  \u2013 API: /api/hosts|vorgaenge|secrets  \u2013 Strg+C beendet\n";
  (void)out.Write(line);
  auto listen = ParseListenAddress(address);
  if (!listen) return listen.error();
  RaiseOpenFileLimit();

  // One body of each route per change of the store, whichever thread is
  // asked first; the others wait for it rather than make their own.
  BodyCache bodies(Routes().size());
  std::vector<std::unique_ptr<StoreReader>> readers;
  const int workers = WorkerCount();
  for (int worker = 0; worker < workers; ++worker) {
    auto reader = StoreReader::Open(db, &bodies);
    if (!reader) return reader.error();
    readers.push_back(std::move(*reader));
  }
  // The readers open the file themselves; a connection kept here would hold
  // its write-ahead log open for as long as the server runs.
  if (!db.FileName().empty()) db = store::Db();
  return RunServer(*listen, address, workers, [&readers](int worker, std::string_view target) {
    return Respond(*readers[worker], target);
  });
}

}  // namespace korvane::web
