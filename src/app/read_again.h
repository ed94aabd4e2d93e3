// A reading command of a user who may not write the store runs on the
// read-only file connection (store/open.h), whose file the owner may change
// while it reads: the write-ahead log appears or goes, which can make a
// reading fail for a moment, or a checkpoint writes the file that is being
// read as it is. So such a command runs with its output held back; when the
// store's file or log changed while it ran, or it met a failure of the kind
// that gives (store/sqlite_db.h), and the run failed or read the file as it
// is, it runs again on the file as it is then, up to
// kReadAttempts times, and only the last run's output and status go out.
// One thread.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "cli/command.h"
#include "cli/config.h"
#include "store/open.h"
#include "store/sqlite_db.h"

namespace korvane::app {

inline constexpr int kReadAttempts = 20;

// The parts of a run that every attempt shares; the store is opened anew
// from config.db_pfad for each.
struct ReadingRun {
  const cli::Command& command;
  const cli::Config& config;
  cli::Words args;
  InStream& in;
  OutStream& out;
  OutStream& err;
};

// Runs the command as above and returns the last attempt's status, its
// output written to run.out and run.err; exit_status gets the status that
// attempt's command chose for a success (cli::Context::exit_status).
Status RunReading(const ReadingRun& run, int& exit_status);

// A store opened and migrated (or, read-only, checked) for a command that
// keeps its connection for long, such as serve.
struct OpenedStore {
  store::Db db;
  int applied = 0;  // migration scripts applied
};

// Opens path in mode and migrates it. For a user who may not write the
// store, an opening that fails while the owner's writes change the file or
// its log is tried again on the file as it is then, up to kReadAttempts
// times; the owner's own opening waits out a busy store in SQLite instead.
Result<OpenedStore> OpenStore(std::string_view path, store::Mode mode);

}  // namespace korvane::app
