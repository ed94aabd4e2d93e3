// Reliability test support: korvane as a child process that runs on its own
// while the test watches, waits or kills it, and the store's write lock as
// the kernel shows it.
#pragma once
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {

// `korvane args...` started in cwd with standard input read from input_file
// (empty: /dev/null); standard output and error go to files.
class Child {
 public:
  Child(const std::string& cwd, const std::vector<std::string>& args,
        const std::string& input_file = "");
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status (128 + signal when killed) once ended, without waiting.
  std::optional<int> Poll();
  int Wait();
  // SIGKILL, then wait. Returns whether the process was still running.
  bool Kill();

  std::string out() const { return ReadFile(logs_ / "out"); }
  std::string err() const { return ReadFile(logs_ / "err"); }

 private:
  TempDir logs_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// `korvane serve 127.0.0.1:<port>` for the store in cwd, taking connections;
// fails the test (and holds no child) when it does not come up.
struct ServeChild {
  std::unique_ptr<Child> child;
  int port = 0;
};
ServeChild StartServeChild(const std::string& cwd);

// Whether pid holds SQLite's write lock of a store in write-ahead-log mode:
// the exclusive lock on byte 120 of the "-shm" file, as /proc/locks lists it.
bool HoldsStoreWriteLock(pid_t pid);

// The integrity_check result of a store ("ok" when sound).
std::string IntegrityCheck(const std::string& db_path);

// `korvane export` of the store in cwd; fails the test when it fails.
std::string ExportStore(const std::string& cwd);

// Copies a store file (no -wal beside it) to another folder as korvane.db.
void CopyStore(const std::string& from, const std::string& to_dir);

// Fills a migrated store in one transaction: hosts named host-00001...,
// operations booked on them with two line items each, secrets on every
// tenth host. Change times are fixed so dumps of equal fills are equal.
void FillStore(const std::string& db_path, int hosts, int vorgaenge, int secrets);

}  // namespace korvane::test
