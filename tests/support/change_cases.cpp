// Change cases: a base store made for each case, copied to it and its peer.
#include "support/change_cases.h"

#include "support/cli.h"
#include "support/refusal.h"
#include "support/store_fill.h"

namespace korvane::test {

namespace {

// Runs one korvane command per case on a store that a peer holds in an identical copy. SetUp
// prepares both copies; CheckChangeCase exports the local store, runs the command, and then either
// compares a refusal with that export or follows a change through its query and two syncs.
std::string SyncLine(const std::string& peer, int out_updated) {
  return "Sync mit " + peer + ":  herein +0/~0  \u00b7  hinaus +0/~" + std::to_string(out_updated) +
         "\n";
}

}  // namespace

void ChangeCaseTest::SetUp() {
  // The base folder lives only as long as SetUp, so both copies must be made before it returns.
  TempDir base;
  ASSERT_EQ(RunKorvane({"init"}, RunOptions{base.path(), "", {}}).status, 0);
  SqlExec(base / "korvane.db", BaseSql());
  CopyStore(base / "korvane.db", local_.path());
  CopyStore(base / "korvane.db", peer_.path());
}

void ChangeCaseTest::CheckChangeCase() {
  const ChangeCase& c = GetParam();
  const std::string before = ExportStore(local_.path());
  CliResult r = RunKorvane(c.args, RunOptions{local_.path(), "", {}});
  if (!c.error.empty()) {
    ExpectRefusedAndUnchanged(r, c.error, local_.path(), before);
    return;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(SqlText(local_ / "korvane.db", c.query), c.rows);
  const std::string peer_db = peer_ / "korvane.db";
  CliResult sync = RunKorvane({"sync", peer_db}, RunOptions{local_.path(), "", {}});
  EXPECT_EQ(sync.out, SyncLine(peer_db, c.carried)) << sync.err;
  EXPECT_EQ(ExportStore(peer_.path()), ExportStore(local_.path()));
  sync = RunKorvane({"sync", peer_db}, RunOptions{local_.path(), "", {}});
  EXPECT_EQ(sync.out, SyncLine(peer_db, 0)) << sync.err;
}

}  // namespace korvane::test
