// Change cases: a base store made once, copied for each case with its peer.
#include "support/change_cases.h"

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/store_fill.h"

namespace korvane::test {

namespace {

std::string SyncLine(const std::string& peer, int out_updated) {
  return "Sync mit " + peer + ":  herein +0/~0  \u00b7  hinaus +0/~" + std::to_string(out_updated) +
         "\n";
}

}  // namespace

void CheckChangeCases(const std::string& base_sql, const std::vector<ChangeCase>& cases) {
  TempDir base;
  ASSERT_EQ(RunKorvane({"init"}, RunOptions{base.path(), "", {}}).status, 0);
  SqlExec(base / "korvane.db", base_sql);
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir local, peer;
    CopyStore(base / "korvane.db", local.path());
    CopyStore(base / "korvane.db", peer.path());
    const std::string before = ExportStore(local.path());
    CliResult r = RunKorvane(c.args, RunOptions{local.path(), "", {}});
    if (!c.error.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.error);
      EXPECT_EQ(ExportStore(local.path()), before);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(SqlText(local / "korvane.db", c.query), c.rows);
    const std::string peer_db = peer / "korvane.db";
    CliResult sync = RunKorvane({"sync", peer_db}, RunOptions{local.path(), "", {}});
    EXPECT_EQ(sync.out, SyncLine(peer_db, c.carried)) << sync.err;
    EXPECT_EQ(ExportStore(peer.path()), ExportStore(local.path()));
    sync = RunKorvane({"sync", peer_db}, RunOptions{local.path(), "", {}});
    EXPECT_EQ(sync.out, SyncLine(peer_db, 0)) << sync.err;
  }
}

}  // namespace korvane::test
