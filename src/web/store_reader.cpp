// Bodies kept per identity of the store file (per data version for a store
// without a file). The identity read before a body is made is the one it is
// kept under, so a commit during the making shows as a change at the next
// request.
#include "web/store_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "store/open.h"
#include "web/routes.h"

namespace korvane::web {

namespace {

// Up to 1 GiB of the file mapped: pages of the store, shared with the
// kernel's cache, not memory of the server's own.
constexpr std::string_view kMapPragma = "PRAGMA mmap_size = 1073741824";

}  // namespace

StoreReader::StoreReader(store::Db* shared, std::string path)
    : shared_(shared), path_(std::move(path)), bodies_(Routes().size()) {}

Result<std::unique_ptr<StoreReader>> StoreReader::Open(store::Db& shared, BodyCache* bodies) {
  std::unique_ptr<StoreReader> reader(new StoreReader(&shared, shared.FileName()));
  reader->shared_bodies_ = bodies;
  if (!reader->path_.empty()) {
    // Each thread's reader holds the file from the start, so that it can be
    // read while the path names none, whether or not this thread read it.
    reader->Hold(store::IdentifyFile(reader->path_));
    return reader;
  }
  auto stmt = shared.Prepare("PRAGMA data_version");
  if (!stmt) return Fail(stmt.error());
  reader->data_version_ = std::move(*stmt);
  return reader;
}

StoreReader::~StoreReader() {
  if (held_ >= 0) ::close(held_);
}

void StoreReader::Hold(const store::FileIdentity& identity) {
  // Only another file replaces the held one: closing a descriptor of the
  // store would drop the locks this process's readers hold on it.
  if (!identity.exists || (held_ >= 0 && held_identity_.device == identity.device &&
                           held_identity_.inode == identity.inode)) {
    return;
  }
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (held_ >= 0) ::close(held_);
  held_ = fd;
  held_identity_ = identity;
}

Result<store::Db> StoreReader::OpenHeld() {
  if (held_ < 0) return Fail("keine Datei unter " + path_);
  return store::OpenAsItIs("/proc/self/fd/" + std::to_string(held_));
}

void StoreReader::DropBodies() { std::fill(bodies_.begin(), bodies_.end(), nullptr); }

std::optional<int64_t> StoreReader::DataVersion() {
  store::DbLock lock(*shared_);
  auto row = data_version_->Step();
  std::optional<int64_t> version;
  if (row && *row) version = data_version_->ColumnInt64(0);
  // Reset ends the read transaction the pragma began.
  data_version_->Reset();
  return version;
}

bool StoreReader::KeepsUpToDate() {
  if (path_.empty()) {
    std::optional<int64_t> now = DataVersion();
    if (!now || *now != version_) DropBodies();
    version_ = now.value_or(-1);
    return now.has_value();
  }
  store::FileIdentity now = Current();
  if (!now.exists) return true;  // the kept bodies stand for the store
  if (now != identity_) {
    DropBodies();
    own_ = store::Db();
    identity_ = now;
    Hold(now);
  }
  return true;
}

store::FileIdentity StoreReader::Current() const {
  store::FileIdentity now = store::IdentifyFile(path_);
  // While the path names no file, the held one stands for the store.
  if (!now.exists && held_ >= 0) now = store::IdentifyOpenFile(held_);
  return now;
}

bool StoreReader::Outdated() const {
  // A file's times change at the kernel's tick only: two commits within one
  // may leave it looking the same, but a log that vanished meanwhile makes
  // a failure of a passing kind.
  return Current() != identity_ || store::PassingFailureCount() != failures_before_;
}

Result<SharedText> StoreReader::Again(size_t route, int retries_left) {
  own_ = store::Db();
  std::this_thread::sleep_for(std::chrono::milliseconds(kRetries - retries_left));
  DropBodies();
  identity_ = Current();
  Hold(identity_);
  return Body(route, retries_left - 1);
}

Result<SharedText> StoreReader::Body(size_t route, int retries_left) {
  failures_before_ = store::PassingFailureCount();
  const bool may_keep = KeepsUpToDate();
  SharedText& kept = bodies_[route];
  if (kept) return kept;
  BodyCache::Claim claim;
  if (shared_bodies_ != nullptr && !path_.empty()) {
    claim = shared_bodies_->Get(route, identity_);
    if (claim.body()) return kept = claim.body();
  }
  // Another try starts a claim of its own.
  auto again = [&] {
    claim.Release();
    return Again(route, retries_left);
  };
  store::Db* db = shared_;
  if (!path_.empty()) {
    if (!own_) {
      // A server that may write the store reads it as its other readers
      // do, with the usual locks; only one that may not write it needs the
      // reading that leaves no file behind.
      auto opened = store::Open(path_, store::Mode::kReadOnly);
      // While the path names no file, the one it named is read as it was.
      if (!opened && !store::IdentifyFile(path_).exists) opened = OpenHeld();
      if (!opened) {
        if (retries_left > 0 && Outdated()) return again();
        return Fail(opened.error());
      }
      own_ = std::move(*opened);
      // A new connection starts with an empty page cache; through a map of
      // the file each body reads its pages without copying them in.
      (void)own_.Exec(kMapPragma);
    }
    db = &own_;
  }
  const Route& served = Routes()[route];
  Result<RouteBody> made = served.handler->make(*db, served.list);
  if (!path_.empty()) {
    if (store::IsImmutable(own_)) {
      // An immutable reading takes no lock: when the owner wrote the file
      // meanwhile (a checkpoint), what it read may mix both states, so it
      // is read again from the file as it is now.
      if (Outdated() && retries_left > 0) return again();
    } else {
      // A connection in the log would keep the owner's last connection from
      // removing it; an immutable one holds nothing and stays for the next.
      own_ = store::Db();
    }
  }
  // A writer that removes its log while this reader opens it makes the
  // reading fail for a moment; the file as it is then is read again. A
  // failure on a file that stayed as it was is the answer.
  if (!made && !path_.empty() && retries_left > 0 && Outdated()) return again();
  if (!made) return Fail(made.error());
  SharedText body = std::make_shared<const std::string>(std::move(made->text));
  if (may_keep && made->complete) {
    kept = body;
    claim.Publish(body);
  }
  return body;
}

}  // namespace korvane::web
