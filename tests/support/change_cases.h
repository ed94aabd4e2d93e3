// Test support for the commands that change or retire rows: each case runs
// on its own copy of a base store that a peer holds too, and is checked for
// its outputs, the rows it leaves, and that a sync carries it to the peer.
#pragma once
#include <string>
#include <vector>

namespace korvane::test {

struct ChangeCase {
  const char* what;
  std::vector<std::string> args;  // the command line after "korvane"
  std::string out;    // standard output of a change
  std::string error;  // standard error of a refusal; empty for a change
  // After a change: a query, its rows as SqlText gives them, and how many
  // rows the sync then carries to the peer as updates.
  std::string query{}, rows{};
  int carried = 0;
};

// Runs every case on a fresh copy of a migrated store filled by base_sql.
// A change must print out and nothing else, leave rows, and reach the peer
// by one sync ("+0/~0" in, "+0/~carried" out) after which both stores export
// alike and a second sync moves nothing. A refusal must end with status 1,
// print error and nothing else, and leave the store as it was.
void CheckChangeCases(const std::string& base_sql, const std::vector<ChangeCase>& cases);

}  // namespace korvane::test
