// A full disk: every writing command on a store whose file system has no
// space left says so, naming the store's file, ends with status 1 and leaves
// the store as it was; a sync to a new peer leaves no peer behind. The disk
// is a small tmpfs mounted in a mount namespace of the run's own (unshare),
// which needs root; elsewhere the test is skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

// Runs in the namespace, in the test's folder: mounts the tmpfs on d/, makes
// a store there, fills the disk, and runs each writing command, printing
// "<name>|<status>|<standard error>" for each, the last one a sync from the
// test's folder to a new peer on the full disk; then frees the space and
// says whether the store exports as before and whether a peer file is left.
constexpr char kScript[] = R"sh(set -u
K=$1
mount -t tmpfs -o size=1m tmpfs d 2>/dev/null || exit 99
cd d
"$K" init >/dev/null && "$K" host add web-01 amd64 debian12 >/dev/null || exit 98
"$K" export > ../before.json
dd if=/dev/zero of=fill bs=1k 2>/dev/null
try() {
  name=$1; shift
  "$@" 2>../err >/dev/null
  printf '%s|%s|%s\n' "$name" "$?" "$(cat ../err)"
}
try host "$K" host add web-02 amd64 debian12
try hersteller "$K" hersteller add Dell
try vorgang sh -c "\"$K\" vorgang add < ../vorgang.json"
try import sh -c "\"$K\" import < ../dump.json"
try sync "$K" sync neu.db
try peer sh -c "cd .. && \"$K\" sync d/neu.db"
rm fill
"$K" export > ../after.json
cmp -s ../before.json ../after.json && echo unchanged
ls neu.db* 2>/dev/null || true
)sh";

class DiskFullTest : public CliTest {};

TEST_F(DiskFullTest, WritingCommandsSayTheDiskIsFullAndChangeNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  ASSERT_EQ(::mkdir((dir_ / "d").c_str(), 0755), 0);
  WriteFile(dir_ / "run.sh", kScript);
  WriteFile(dir_ / "vorgang.json", R"({"typ":"update","dienst":"nginx","admin":"jo"})");
  WriteFile(dir_ / "dump.json", DumpText(R"("hersteller": [{"id": "h1", "name": "Dell",
                        "geaendert_am": "2024-01-01 00:00:00"}])"));
  InitStore();
  RunOptions options;
  options.cwd = dir_.path();
  options.program = "/usr/bin/unshare";
  CliResult r = RunKorvane({"-m", "sh", "run.sh", KORVANE_BIN}, options);
  if (r.status == 99) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string full =
      "1|fehler: " + dir_.path() + "/d/korvane.db: der Datentraeger ist voll (";
  std::istringstream lines(r.out);
  std::string line;
  for (const char* name : {"host", "hersteller", "vorgang", "import", "sync"}) {
    ASSERT_TRUE(std::getline(lines, line)) << r.out;
    EXPECT_TRUE(line.starts_with(std::string(name) + "|" + full)) << line;
  }
  ASSERT_TRUE(std::getline(lines, line)) << r.out;
  EXPECT_TRUE(line.starts_with("peer|1|fehler: peer d/neu.db oeffnen: " + dir_.path() +
                               "/d/neu.db: der Datentraeger ist voll ("))
      << line;
  std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rest, "unchanged\n") << "the store changed, or the new peer was left";
}

}  // namespace
}  // namespace korvane::test
