// Held-back output: each write kept with whether it went out masked or as it
// is, so that the last attempt's output reaches a terminal as it would have.
#include "app/read_again.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "store/file_identity.h"
#include "store/migrate.h"
#include "store/open.h"
#include "store/sqlite_db.h"

namespace korvane::app {

namespace {

class HeldOutStream : public OutStream {
 public:
  explicit HeldOutStream(const OutStream& target) : terminal_(target.IsTerminal()) {}
  Status Write(std::string_view data) override { return Hold(data, false); }
  Status WriteUnmasked(std::string_view data) override { return Hold(data, true); }
  bool IsTerminal() const override { return terminal_; }
  std::optional<uint64_t> Mark() override { return size_; }
  Status TakeBack(uint64_t mark) override {
    while (size_ > mark) {
      std::string& last = pieces_.back().second;
      const uint64_t cut = std::min<uint64_t>(last.size(), size_ - mark);
      last.resize(last.size() - cut);
      size_ -= cut;
      if (last.empty()) pieces_.pop_back();
    }
    return Status();
  }
  // Writes what was held to target, each piece as it was written.
  Status PassOn(OutStream& target) const {
    for (const auto& [unmasked, text] : pieces_) {
      Status st = unmasked ? target.WriteUnmasked(text) : target.Write(text);
      if (!st.ok()) return st;
    }
    return Status();
  }

 private:
  Status Hold(std::string_view data, bool unmasked) {
    if (data.empty()) return Status();
    if (pieces_.empty() || pieces_.back().first != unmasked) pieces_.emplace_back(unmasked, "");
    pieces_.back().second.append(data);
    size_ += data.size();
    return Status();
  }

  bool terminal_;
  std::vector<std::pair<bool, std::string>> pieces_;
  uint64_t size_ = 0;
};

struct Attempt {
  Status status;
  int exit_status = 0;
  bool as_it_is = false;  // the file was read without its log's locks
};

Attempt RunOnce(const ReadingRun& run, OutStream& out, OutStream& err) {
  Attempt attempt;
  auto db = store::Open(run.config.db_pfad, store::Mode::kRead);
  if (!db) {
    attempt.status = db.error();
    return attempt;
  }
  attempt.as_it_is = store::IsImmutable(*db);
  store::MigrateResult migrated = store::MigrateStore(*db, run.config.db_pfad);
  if (!migrated.status.ok()) {
    attempt.status = migrated.status;
    return attempt;
  }
  cli::Context context{run.config, run.args, run.in, out, err, &*db, migrated.applied};
  attempt.status = cli::RunCommand(run.command, context);
  attempt.exit_status = context.exit_status;
  return attempt;
}

}  // namespace

Status RunReading(const ReadingRun& run, int& exit_status) {
  for (int attempt = 1;; ++attempt) {
    HeldOutStream out(run.out), err(run.err);
    const store::FileIdentity before = store::IdentifyFile(run.config.db_pfad);
    const uint64_t failures_before = store::PassingFailureCount();
    const Attempt done = RunOnce(run, out, err);
    // A file's times change at the kernel's tick only: two commits within
    // one may leave it looking the same, but the failure a vanished log
    // causes is of a passing kind.
    const bool changed = store::IdentifyFile(run.config.db_pfad) != before ||
                         store::PassingFailureCount() != failures_before;
    const bool trusted = done.status.ok() && !done.as_it_is;
    if (!changed || trusted || attempt == kReadAttempts) {
      (void)err.PassOn(run.err);
      Status written = out.PassOn(run.out);
      exit_status = done.exit_status;
      return done.status.ok() ? written : done.status;
    }
    // The owner is writing: a moment later the file and its log agree again.
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
  }
}

Result<OpenedStore> OpenStore(std::string_view path, store::Mode mode) {
  const bool may_write = store::MayWrite(path);
  for (int attempt = 1;; ++attempt) {
    const store::FileIdentity before = store::IdentifyFile(path);
    const uint64_t failures_before = store::PassingFailureCount();
    Status failed;
    auto db = store::Open(path, mode);
    if (db) {
      store::MigrateResult migrated = store::MigrateStore(*db, path);
      if (migrated.status.ok()) return OpenedStore{std::move(*db), migrated.applied};
      failed = migrated.status;
    } else {
      failed = db.error();
    }
    const bool changed =
        store::IdentifyFile(path) != before || store::PassingFailureCount() != failures_before;
    if (may_write || !changed || attempt == kReadAttempts) return Fail(failed);
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
  }
}

}  // namespace korvane::app
