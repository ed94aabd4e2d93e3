// Test support: running the built korvane binary with given words, input
// and environment and collecting its outputs, and reading or changing a
// store by SQL.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace korvane::test {

struct CliResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd{};    // working folder; empty: the current one
  std::string input{};  // standard input
  // Variables set for the run; KORVANE_DB is always removed unless given here.
  EnvChanges env{};
  std::string program{};  // the binary to run; empty: the one just built
  bool terminal = false;  // standard output to a terminal rather than a pipe
};

// Runs `korvane args...` and waits for it.
CliResult RunKorvane(const std::vector<std::string>& args, const RunOptions& options = {});

using SqlRow = std::vector<std::optional<std::string>>;

// Runs a script against the store file (created when missing); fails the
// test on an error.
void SqlExec(const std::string& db_path, const std::string& sql);
// All rows of a query, every value as text (NULL as nullopt).
std::vector<SqlRow> SqlQuery(const std::string& db_path, const std::string& sql);
// The single value of a query with one row and one column.
std::optional<std::string> SqlValue(const std::string& db_path, const std::string& sql);
// All rows of a query as one text: each value followed by "|" (NULL as
// "NULL"), each row by a line feed.
std::string SqlText(const std::string& db_path, const std::string& sql);
// The number of rows in a table, as text ("?" when it cannot be counted).
std::string RowCount(const std::string& db_path, const std::string& table);

// A dump of version 1 whose "tables" object holds the given members.
std::string DumpText(const std::string& tables);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// A CLI test in its own temporary folder, with the store at korvane.db there.
class CliTest : public ::testing::Test {
 protected:
  CliResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    RunOptions options;
    options.cwd = dir_.path();
    options.input = input;
    return RunKorvane(args, options);
  }
  std::string db() const { return dir_ / "korvane.db"; }
  // A migrated store with nothing in it.
  void InitStore() { ASSERT_EQ(Run({"init"}).status, 0); }

  TempDir dir_;
};

}  // namespace korvane::test
