// A merge killed at any moment leaves ours whole: `korvane merge` of two
// large dumps with their base is killed with SIGKILL at random moments of
// its run; afterwards ours is byte for byte either the old file or the
// complete result, never a torn or mixed one.
// KORVANE_KILL_ROUNDS sets the rounds, KORVANE_KILL_SEED the seed.
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "support/cli.h"
#include "support/env_number.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// The export of a filled store after sql changed it.
std::string FilledDump(const std::string& sql) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  EXPECT_EQ(RunKorvane({"init"}, options).status, 0);
  FillStore(dir / "korvane.db", 6000, 6000, 600);
  if (!sql.empty()) SqlExec(dir / "korvane.db", sql);
  return ExportStore(dir.path());
}

TEST(CrashMidMerge, MergeLeavesOursOldOrWhole) {
  const unsigned seed = static_cast<unsigned>(EnvNumber("KORVANE_KILL_SEED", 20270101));
  const int rounds = EnvNumber("KORVANE_KILL_ROUNDS", 40);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Each side changes other fields of the same hosts, so that the merge
  // combines rows rather than copying either side.
  const std::string base = FilledDump("");
  const std::string ours = FilledDump(
      "UPDATE host SET kommentar = 'unsere', geaendert_am = '2026-06-01 00:00:00'"
      " WHERE rowid % 2 = 0");
  const std::string theirs = FilledDump(
      "UPDATE host SET rolle = 'ihre', geaendert_am = '2026-06-02 00:00:00'"
      " WHERE rowid % 3 = 0");
  TempDir dir;
  auto reset = [&] {
    WriteFile(dir / "base.json", base);
    WriteFile(dir / "ours.json", ours);
    WriteFile(dir / "theirs.json", theirs);
  };
  const std::vector<std::string> args = {"merge", "base.json", "ours.json", "theirs.json",
                                         "fleet.json"};

  reset();
  const auto start = Clock::now();
  CliResult whole = RunKorvane(args, RunOptions{dir.path()});
  const auto length = std::chrono::duration_cast<Micros>(Clock::now() - start);
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::string merged = ReadFile(dir / "ours.json");
  ASSERT_NE(merged, ours);
  ASSERT_NE(merged, theirs);

  // Half the kills anywhere in the run, half near its end, where ours is
  // written.
  std::uniform_int_distribution<long> anywhere(0, (length + length / 5).count());
  std::uniform_int_distribution<long> near_end((length * 4 / 5).count(),
                                               (length + length / 10).count());
  int killed = 0, old_file = 0, result = 0;
  for (int round = 0; round < rounds; ++round) {
    reset();
    const Micros delay(round % 2 == 0 ? anywhere(random) : near_end(random));
    ChildProcess child({.args = args, .cwd = dir.path()});
    std::this_thread::sleep_for(delay);
    killed += child.Kill();
    const std::string state = ReadFile(dir / "ours.json");
    if (state == ours) {
      ++old_file;
    } else if (state == merged) {
      ++result;
    } else {
      ADD_FAILURE() << "a kill at " << delay.count() << " us left ours neither old nor merged ("
                    << state.size() << " bytes)";
    }
  }
  std::printf("merge: run %.1f ms; %d kills, %d mid-run; ours old %d, merged %d\n",
              length.count() / 1000.0, rounds, killed, old_file, result);
  EXPECT_GT(killed, 0) << "no kill landed inside the merge";
}

}  // namespace
}  // namespace korvane::test
