// A crash mid-write loses nothing: `korvane import` of a large dump and
// `korvane vorgang add` of a large operation are killed with SIGKILL at
// random moments inside their write; afterwards the store passes
// integrity_check and is exactly as before or as after, never in between.
// KORVANE_KILL_ROUNDS sets the rounds per command, KORVANE_KILL_SEED the seed.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "reliability/process.h"

namespace korvane::test {
namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// When, after its start, a command held the store's write lock and ended.
struct Timing {
  Micros lock_from{0};
  Micros lock_until{0};
  Micros end{0};
};

// Runs the command to its end, watching the lock; fails the test when it fails.
Timing Measure(const std::string& dir, const std::vector<std::string>& args, const std::string& input) {
  Timing timing;
  Child child(dir, args, input);
  auto start = Clock::now();
  bool seen = false;
  while (!child.Poll()) {
    auto now = std::chrono::duration_cast<Micros>(Clock::now() - start);
    if (HoldsStoreWriteLock(child.pid())) {
      if (!seen) timing.lock_from = now;
      seen = true;
      timing.lock_until = now;
    }
    std::this_thread::sleep_for(Micros(100));
  }
  timing.end = std::chrono::duration_cast<Micros>(Clock::now() - start);
  EXPECT_EQ(child.Wait(), 0) << child.err();
  if (!seen) timing.lock_until = timing.lock_from = timing.end / 2;
  return timing;
}

struct KillCounts {
  int rounds = 0;
  int mid_run = 0;    // the process was still running when killed
  int mid_write = 0;  // it held the write lock at that moment
  int before = 0;     // the store afterwards: as before
  int after = 0;      // as after
};

// One killed run of the command against a fresh copy of base_store in dir.
// Returns the export of the store afterwards.
std::string KillOnce(const std::string& base_store, const std::string& dir,
                     const std::vector<std::string>& args, const std::string& input, Micros delay,
                     KillCounts& counts) {
  CopyStore(base_store, dir);
  Child child(dir, args, input);
  std::this_thread::sleep_for(delay);
  bool writing = HoldsStoreWriteLock(child.pid());
  bool running = child.Kill();
  ++counts.rounds;
  counts.mid_run += running;
  counts.mid_write += running && writing;
  EXPECT_EQ(IntegrityCheck(dir + "/korvane.db"), "ok") << "after a kill at " << delay.count() << " us";
  return ExportStore(dir);
}

// Kill moments spread over the measured write, a little before and after it
// included, so that every part of it is met across the rounds.
std::vector<Micros> KillMoments(const Timing& timing, int rounds, std::mt19937& random) {
  auto margin = (timing.lock_until - timing.lock_from) / 10 + Micros(200);
  auto from = std::max(Micros(0), timing.lock_from - margin);
  auto until = std::min(timing.end, timing.lock_until + margin);
  std::uniform_int_distribution<long> pick(from.count(), std::max(from.count(), until.count()));
  std::vector<Micros> moments;
  for (int i = 0; i < rounds; ++i) moments.emplace_back(pick(random));
  return moments;
}

void Report(const char* command, const Timing& timing, const KillCounts& counts) {
  std::printf("%s: run %.1f ms, write lock held %.1f..%.1f ms; %d kills, %d mid-run, "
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
    std::printf("kill seed %u (KORVANE_KILL_SEED), %d rounds (KORVANE_KILL_ROUNDS)\n", seed_, rounds_);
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
  std::string json = R"({"typ":"update","dienst":"kernel","admin":"jo","status":"erfolg","positionen":[)";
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
  const std::vector<std::string> args = {"vorgang", "add"};

  CopyStore(base_store(), work_.path());
  Timing timing = Measure(work_.path(), args, input);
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
    auto added = SqlQuery(db, "SELECT id FROM vorgang WHERE id NOT LIKE 'b0%'");
    ASSERT_EQ(added.size(), 1u) << "after a kill at " << delay.count() << " us";
    std::string id = *added[0][0];
    EXPECT_EQ(SqlValue(db, "SELECT count(*) || ' ' || count(DISTINCT reihenfolge) || ' ' || max(reihenfolge) "
                           "FROM vorgang_position WHERE vorgang_id = '" + id + "'"),
              std::to_string(kPositions) + " " + std::to_string(kPositions) + " " + std::to_string(kPositions));
    SqlExec(db, "DELETE FROM vorgang_position WHERE vorgang_id = '" + id + "'; DELETE FROM vorgang WHERE id = '" +
                    id + "'");
    EXPECT_EQ(ExportStore(work_.path()), before) << "a kill at " << delay.count() << " us changed other rows";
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
  SqlExec(source / "korvane.db", "DELETE FROM vorgang_position; DELETE FROM secret_ref; DELETE FROM vorgang; DELETE FROM host;");
  FillStore(source / "korvane.db", 12000, 24000, 1200);
  SqlExec(source / "korvane.db",
          "UPDATE host SET rolle = 'db', geaendert_am = '2026-01-01 00:00:00' WHERE rowid % 7 = 0;"
          "UPDATE vorgang SET status = 'fehler', geloescht_am = '2026-01-02 00:00:00',"
          " geaendert_am = '2026-01-02 00:00:00' WHERE rowid % 5 = 0;");
  std::string dump = scratch_ / "dump.json";
  WriteFile(dump, ExportStore(source.path()));
  const std::string before = ExportStore(base_.path());
  const std::vector<std::string> args = {"import"};

  CopyStore(base_store(), work_.path());
  Timing timing = Measure(work_.path(), args, dump);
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
      ADD_FAILURE() << "a kill at " << delay.count() << " us left the store between before and after";
    }
  }
  Report("import", timing, counts);
  EXPECT_GT(counts.mid_write, 0) << "no kill landed inside the write";
}

}  // namespace
}  // namespace korvane::test
