// Bodies kept per data version. PRAGMA data_version changes on a connection
// whenever another connection has committed to the file, and only then; the
// version read before a body is made is the one it is kept under, so a commit
// during the making shows as a change at the next request.
#include "web/store_reader.h"

#include <string>
#include <utility>

#include "store/host_queries.h"
#include "store/open.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"
#include "web/api_json.h"
#include "web/overview.h"

namespace korvane::web {

namespace {

std::string_view JsonQuery(BodyKind kind) {
  switch (kind) {
    case BodyKind::kHosts: return store::kHostOverview;
    case BodyKind::kVorgaenge: return store::kVorgangOverview;
    default: return store::kSecretOverview;
  }
}

// A read-only connection to the file at path: beside a connection of this
// user's that may write it, an ordinary one; else one that leaves no file.
Result<store::Db> OpenFile(const std::string& path) {
  return store::MayWrite(path) ? store::OpenReadOnly(path) : store::OpenReadOnlyFile(path);
}

}  // namespace

StoreReader::StoreReader(store::Db own, store::Db* shared, std::string path)
    : own_(std::move(own)), db_(own_ ? &own_ : shared), path_(std::move(path)) {
  if (own_) immutable_ = store::IsImmutable(own_);
}

Status StoreReader::Prepare() {
  auto stmt = db_->Prepare("PRAGMA data_version");
  if (!stmt) return stmt.error();
  data_version_ = std::move(*stmt);
  return Status();
}

Result<std::unique_ptr<StoreReader>> StoreReader::Open(store::Db& shared) {
  const std::string file = shared.FileName();
  store::Db own;
  store::FileIdentity identity;
  if (!file.empty()) {
    identity = store::IdentifyFile(file);
    auto opened = OpenFile(file);
    if (!opened) return Fail(opened.error());
    own = std::move(*opened);
  }
  std::unique_ptr<StoreReader> reader(new StoreReader(std::move(own), &shared, file));
  reader->identity_ = identity;
  Status st = reader->Prepare();
  if (!st.ok()) return Fail(st);
  return reader;
}

void StoreReader::FollowPath() {
  if (path_.empty()) return;
  store::FileIdentity now = store::IdentifyFile(path_);
  if (!identity_.Outdated(now, immutable_)) return;
  // The identity is taken before opening: a change in between shows as
  // another change at the next request.
  auto opened = OpenFile(path_);
  if (!opened) return;  // the open file keeps being served; tried again next time
  std::optional<store::Stmt> old_version = std::move(data_version_);
  store::Db old = std::move(own_);
  own_ = std::move(*opened);
  if (!Prepare().ok()) {
    own_ = std::move(old);
    data_version_ = std::move(old_version);
    return;
  }
  old_version.reset();
  identity_ = now;
  immutable_ = store::IsImmutable(own_);
  version_ = -1;
  bodies_ = {};
}

std::optional<int64_t> StoreReader::DataVersion() {
  store::DbLock lock(*db_);
  auto row = data_version_->Step();
  std::optional<int64_t> version;
  if (row && *row) version = data_version_->ColumnInt64(0);
  // Reset ends the read transaction the pragma began.
  data_version_->Reset();
  return version;
}

bool StoreReader::KeepsUpToDate() {
  std::optional<int64_t> now = DataVersion();
  if (!now || *now != version_) bodies_ = {};
  version_ = now.value_or(-1);
  return now.has_value();
}

Result<SharedText> StoreReader::Body(BodyKind kind) {
  FollowPath();
  const bool may_keep = KeepsUpToDate();
  SharedText& kept = bodies_[static_cast<size_t>(kind)];
  if (kept) return kept;
  SharedText made;
  bool complete = true;
  if (kind == BodyKind::kPage) {
    OverviewPage page = RenderOverview(*db_);
    made = std::make_shared<const std::string>(std::move(page.html));
    complete = page.complete;
  } else {
    auto json = QueryJson(*db_, JsonQuery(kind));
    if (!json) return Fail(json.error());
    made = std::make_shared<const std::string>(std::move(*json));
  }
  if (may_keep && complete) kept = made;
  return made;
}

}  // namespace korvane::web
