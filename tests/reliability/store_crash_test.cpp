// A crash mid-write loses nothing: `korvane import` of a large dump and
// `korvane vorgang add` of a large operation are killed with SIGKILL at
// random moments after their write transaction began; afterwards the store passes
// integrity_check and is exactly as before or as after, never in between.
// KORVANE_KILL_ROUNDS sets the rounds per command, KORVANE_KILL_SEED the seed.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "support/cli.h"
#include "support/env_number.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

// When, after its start, a command held the store's write lock longest (its
// write transaction; opening the store may take the lock briefly before),
// and when it ended.
struct Timing {
  Micros lock_from{0};
  Micros lock_until{0};
  Micros end{0};
};

// Runs the command to its end, watching the lock; fails the test when it fails.
Timing MeasureOnce(const std::string& dir, const std::vector<std::string>& args,
                   const std::string& input) {
  Timing timing;
  ChildProcess child({.args = args, .cwd = dir, .stdin_file = input});
  auto start = Clock::now();
  // When the lock was taken, while it is held. Not a std::optional: g++ 12
  // at -Os takes its value for uninitialized (-Wmaybe-uninitialized).
  bool holding = false;
  Micros held_since{0};
  while (!child.Poll()) {
    auto now = std::chrono::duration_cast<Micros>(Clock::now() - start);
    if (HoldsStoreWriteLock(child.pid())) {
      if (!holding) held_since = now, holding = true;
      if (now - held_since > timing.lock_until - timing.lock_from) {
        timing.lock_from = held_since;
        timing.lock_until = now;
      }
    } else {
      holding = false;
    }
    std::this_thread::sleep_for(Micros(200));
  }
  timing.end = std::chrono::duration_cast<Micros>(Clock::now() - start);
  EXPECT_EQ(child.Wait(), 0) << child.err();
  return timing;
}

// The mean of a few runs against fresh copies of base_store.
Timing Measure(const std::string& base_store, const std::string& dir,
               const std::vector<std::string>& args, const std::string& input) {
  constexpr int kRuns = 3;
  Timing sum;
  for (int run = 0; run < kRuns; ++run) {
    CopyStore(base_store, dir);
    Timing t = MeasureOnce(dir, args, input);
    sum.lock_from += t.lock_from, sum.lock_until += t.lock_until, sum.end += t.end;
  }
  return {sum.lock_from / kRuns, sum.lock_until / kRuns, sum.end / kRuns};
}

struct KillCounts {
  int rounds = 0;
  int mid_run = 0;    // the process was still running when killed
  int mid_write = 0;  // it held the write lock at that moment
  int before = 0;     // the store afterwards: as before
  int after = 0;      // as after
};

// Waits until the child has held the write lock for two looks a millisecond
// apart, which the brief lock taken while opening the store never lasts:
// the write transaction has begun. False when the child ended first.
bool AwaitWrite(ChildProcess& child) {
  int held = 0;
  while (!child.Poll()) {
    held = HoldsStoreWriteLock(child.pid()) ? held + 1 : 0;
    if (held == 2) return true;
    std::this_thread::sleep_for(Micros(1000));
  }
  return false;
}

// One killed run of the command against a fresh copy of base_store in dir,
// killed `delay` after its write transaction began. Returns the export of
// the store afterwards.
std::string KillOnce(const std::string& base_store, const std::string& dir,
                     const std::vector<std::string>& args, const std::string& input, Micros delay,
                     KillCounts& counts) {
  CopyStore(base_store, dir);
  ChildProcess child({.args = args, .cwd = dir, .stdin_file = input});
  if (AwaitWrite(child)) std::this_thread::sleep_for(delay);
  bool writing = HoldsStoreWriteLock(child.pid());
  bool running = child.Kill();
  ++counts.rounds;
  counts.mid_run += running;
  counts.mid_write += running && writing;
  EXPECT_EQ(IntegrityCheck(dir + "/korvane.db"), "ok")
      << "after a kill at " << delay.count() << " us";
  return ExportStore(dir);
}

// Delays after the start of the write, spread over its measured length and
// a little beyond, so that every part of it, the commit included, is met.
std::vector<Micros> KillMoments(const Timing& timing, int rounds, std::mt19937& random) {
  auto length = timing.lock_until - timing.lock_from;
  std::uniform_int_distribution<long> pick(0, (length + length / 5).count());
  std::vector<Micros> moments;
  for (int i = 0; i < rounds; ++i) moments.emplace_back(pick(random));
  return moments;
}

// Where two dumps part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
              a.begin();
  size_t from = at < 300 ? 0 : at - 300;
  return "at byte " + std::to_string(at) + ":\n" + a.substr(from, 600) + "\n--- versus ---\n" +
         b.substr(from, 600);
}

void Report(const char* command, const Timing& timing, const KillCounts& counts) {
  std::printf(
      "%s: run %.1f ms, write lock held %.1f..%.1f ms; %d kills, %d mid-run, "
      "%d while writing; store as before %d, as after %d\n",
      command, timing.end.count() / 1000.0, timing.lock_from.count() / 1000.0,
      timing.lock_until.count() / 1000.0, counts.rounds, counts.mid_run, counts.mid_write,
      counts.before, counts.after);
}

class CrashMidWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = static_cast<unsigned>(EnvNumber("KORVANE_KILL_SEED", 20251215));
    rounds_ = EnvNumber("KORVANE_KILL_ROUNDS", 24);
    random_.seed(seed_);
    std::printf("kill seed %u (KORVANE_KILL_SEED), %d rounds (KORVANE_KILL_ROUNDS)\n", seed_,
                rounds_);
    RunOptions options;
    options.cwd = base_.path();
    ASSERT_EQ(RunKorvane({"init"}, options).status, 0);
  }
  std::string base_store() const { return base_ / "korvane.db"; }

  TempDir base_, work_, scratch_;
  unsigned seed_ = 0;
  int rounds_ = 0;
  std::mt19937 random_;
};

std::string LargeVorgang(int positions) {
  std::string json =
      R"({"typ":"update","dienst":"kernel","admin":"jo","status":"erfolg","positionen":[)";
  for (int i = 0; i < positions; ++i) {
    if (i > 0) json += ',';
    json += R"({"art":"material","status":"ok","inhalt":"Paket )" + std::to_string(i) +
            R"( auf Stand gebracht","hash":"sha256:)" + std::to_string(1000000 + i) + "\"}";
  }
  return json + "]}";
}

TEST_F(CrashMidWrite, VorgangAddIsWholeOrAbsent) {
  SCOPED_TRACE("seed " + std::to_string(seed_));
  FillStore(base_store(), 200, 400, 20);
  constexpr int kPositions = 20000;
  std::string input = scratch_ / "vorgang.json";
  WriteFile(input, LargeVorgang(kPositions));
  const std::string before = ExportStore(base_.path());
  std::set<std::string> base_ids;
  for (const auto& row : SqlQuery(base_store(), "SELECT id FROM vorgang")) base_ids.insert(*row[0]);
  const std::vector<std::string> args = {"vorgang", "add"};

  Timing timing = Measure(base_store(), work_.path(), args, input);
  KillCounts counts;
  for (Micros delay : KillMoments(timing, rounds_, random_)) {
    std::string state = KillOnce(base_store(), work_.path(), args, input, delay, counts);
    if (state == before) {
      ++counts.before;
      continue;
    }
    // Otherwise the one new operation stands with every line item, and
    // without it the store is exactly as before.
    std::string db = work_ / "korvane.db";
    std::vector<std::string> added;
    for (const auto& row : SqlQuery(db, "SELECT id FROM vorgang")) {
      if (!base_ids.contains(*row[0])) added.push_back(*row[0]);
    }
    ASSERT_EQ(added.size(), 1u) << "after a kill at " << delay.count() << " us, the store differs "
                                << FirstDifference(before, state);
    std::string id = added[0];
    EXPECT_EQ(
        SqlValue(db,
                 "SELECT count(*) || ' ' || count(DISTINCT reihenfolge) || ' ' || max(reihenfolge) "
                 "FROM vorgang_position WHERE vorgang_id = '" +
                     id + "'"),
        std::to_string(kPositions) + " " + std::to_string(kPositions) + " " +
            std::to_string(kPositions));
    SqlExec(db, "DELETE FROM vorgang_position WHERE vorgang_id = '" + id +
                    "'; DELETE FROM vorgang WHERE id = '" + id + "'");
    EXPECT_EQ(ExportStore(work_.path()), before)
        << "a kill at " << delay.count() << " us changed other rows";
    ++counts.after;
  }
  Report("vorgang add", timing, counts);
  EXPECT_GT(counts.mid_write, 0) << "no kill landed inside the write";
}

TEST_F(CrashMidWrite, ImportIsWholeOrAbsent) {
  SCOPED_TRACE("seed " + std::to_string(seed_));
  // The dump holds the base rows, newer copies of some and many new rows.
  FillStore(base_store(), 2000, 4000, 200);
  TempDir source;
  CopyStore(base_store(), source.path());
  SqlExec(source / "korvane.db",
          "DELETE FROM vorgang_position; DELETE FROM secret_ref; DELETE FROM vorgang; DELETE FROM "
          "host;");
  FillStore(source / "korvane.db", 12000, 24000, 1200);
  SqlExec(source / "korvane.db",
          "UPDATE host SET rolle = 'db', geaendert_am = '2026-01-01 00:00:00' WHERE rowid % 7 = 0;"
          "UPDATE vorgang SET status = 'fehler', geloescht_am = '2026-01-02 00:00:00',"
          " geaendert_am = '2026-01-02 00:00:00' WHERE rowid % 5 = 0;");
  std::string dump = scratch_ / "dump.json";
  WriteFile(dump, ExportStore(source.path()));
  const std::string before = ExportStore(base_.path());
  const std::vector<std::string> args = {"import"};

  Timing timing = Measure(base_store(), work_.path(), args, dump);
  const std::string after = ExportStore(work_.path());
  ASSERT_NE(after, before);
  KillCounts counts;
  for (Micros delay : KillMoments(timing, rounds_, random_)) {
    std::string state = KillOnce(base_store(), work_.path(), args, dump, delay, counts);
    if (state == before) {
      ++counts.before;
    } else if (state == after) {
      ++counts.after;
    } else {
      ADD_FAILURE() << "a kill at " << delay.count()
                    << " us left the store between before and after";
    }
  }
  Report("import", timing, counts);
  EXPECT_GT(counts.mid_write, 0) << "no kill landed inside the write";
}

}  // namespace
}  // namespace korvane::test
