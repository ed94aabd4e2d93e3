// Test support for the commands that change or retire rows: a table of
// cases, each a value-parameterized test that runs on its own copy of a
// base store that a peer holds too, and is checked for its outputs, the
// rows it leaves, and that a sync carries it to the peer.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvane::test {

struct ChangeCase {
  const char* what;               // also the case's test name (CaseName)
  std::vector<std::string> args;  // the command line after "korvane"
  std::string out;                // standard output of a change
  std::string error;              // standard error of a refusal; empty for a change
  // After a change: a query, its rows as SqlText gives them, and how many
  // rows the sync then carries to the peer as updates.
  std::string query{}, rows{};
  int carried = 0;
};

// A suite of change cases: derive a fixture that gives the base store's SQL,
// then
//   TEST_P(Fixture, Case) { CheckChangeCase(); }
//   INSTANTIATE_TEST_SUITE_P(Table, Fixture, ::testing::ValuesIn(Cases()), NameFromWhat());
// SetUp makes a migrated store filled by BaseSql() and copies it to the
// case's own folder and to its peer's.
class ChangeCaseTest : public ::testing::TestWithParam<ChangeCase> {
 protected:
  virtual std::string BaseSql() const = 0;
  void SetUp() override;

  // A change must print out and nothing else, leave rows, and reach the peer
  // by one sync ("+0/~0" in, "+0/~carried" out) after which both stores
  // export alike and a second sync moves nothing. A refusal must end with
  // status 1, print error and nothing else, and leave the store as it was.
  void CheckChangeCase();

  TempDir local_, peer_;
};

}  // namespace korvane::test
