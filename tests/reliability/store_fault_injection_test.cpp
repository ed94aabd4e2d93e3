// Every writing command run once for each of its writes and syncs with that
// call failing, as SQLite tests itself: a library preloaded into korvane
// (fault_injection.cpp) fails the n-th write, truncation, allocation or sync
// of a regular file with a full disk (ENOSPC) or an I/O error (EIO), for n
// from 1 to the number of such calls the command makes. After each run the
// store, the peer, a new peer and the output file are each exactly as
// before or exactly as after the command (rows compared without their ids
// and times, which a new row draws afresh), the store passes its integrity
// check, and a run that changed nothing failed with status 1 and a message
// that says what failed. The test prints how many failure points it covered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/sanitizer.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

struct WritingCommand {
  const char* name;
  const char* line;  // run by sh in the work folder; $K is korvane
};

constexpr WritingCommand kCommands[] = {
    {"host add", R"("$K" host add db-02 amd64 debian12 web)"},
    {"vorgang add", R"("$K" vorgang add < vorgang.json)"},
    {"import", R"("$K" import < dump.json)"},
    {"sync", R"("$K" sync peer.db)"},
    {"sync to a new peer", R"("$K" sync neu.db)"},
    {"merge", R"("$K" merge base.json ours.json theirs.json)"},
    {"export into a file", R"("$K" export >> out.json)"},
};

// Whether a refusal names the file and says what happened to it: the disk
// is full, or which step failed.
bool SaysWhatFailed(const std::string& err, int code) {
  if (!err.starts_with("fehler: ")) return false;
  if (err.find(".db") == std::string::npos && err.find(".json") == std::string::npos &&
      err.find("Standardausgabe") == std::string::npos) {
    return false;
  }
  if (code == ENOSPC && err.find("der Datentraeger ist voll") != std::string::npos) return true;
  for (const char* said :
       {"gescheitert", "Ein-/Ausgabefehler", "No space left on device", "Input/output error"}) {
    if (err.find(said) != std::string::npos) return true;
  }
  return false;
}

struct Outcome {
  int status = -1;
  std::string err;
};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's runtime must come first";
    const std::string t = template_.path();
    ASSERT_EQ(Korvane(t, "korvane.db", {"host", "add", "web-01", "amd64", "debian12"}).status, 0);
    ASSERT_EQ(Korvane(t, "korvane.db", {"hersteller", "add", "Lokal"}).status, 0);
    ASSERT_EQ(Korvane(t, "peer.db", {"hersteller", "add", "Peer"}).status, 0);
    ASSERT_EQ(Korvane(t, "peer.db", {"host", "add", "mail-01", "arm64", "debian12"}).status, 0);
    WriteFile(template_ / "vorgang.json",
              R"({"typ":"update","dienst":"nginx","admin":"jo","host":"web-01",)"
              R"("positionen":[{"art":"material","inhalt":"nginx 1.26"}]})");
    const std::string peer_dump = Korvane(t, "peer.db", {"export"}).out;
    WriteFile(template_ / "dump.json", peer_dump);
    WriteFile(template_ / "base.json", "");
    WriteFile(template_ / "ours.json", Korvane(t, "korvane.db", {"export"}).out);
    WriteFile(template_ / "theirs.json", peer_dump);
    WriteFile(template_ / "out.json", "schon da\n");
  }

  static CliResult Korvane(const std::string& cwd, const std::string& store,
                           const std::vector<std::string>& words) {
    RunOptions options;
    options.cwd = cwd;
    options.env.push_back({"KORVANE_DB", store});
    return RunKorvane(words, options);
  }

  // A fresh copy of the template folder.
  void Fresh(const std::string& work) {
    fs::remove_all(work);
    fs::copy(template_.path(), work, fs::copy_options::recursive);
  }

  // Runs the command in work, with the n-th call failing (0: none).
  Outcome Run(const WritingCommand& command, const std::string& work, long n, int code) {
    RunOptions options;
    options.cwd = work;
    options.program = "/bin/sh";
    options.env = {{"K", KORVANE_BIN},
                   {"LD_PRELOAD", KORVANE_FAULT_LIBRARY},
                   {"KORVANE_FAULT_AT", std::to_string(n)},
                   {"KORVANE_FAULT_ERRNO", std::to_string(code)},
                   {"KORVANE_FAULT_COUNT", work + "/../count"}};
    CliResult r = RunKorvane({"-c", command.line}, options);
    return {r.status, r.err};
  }

  // What a file holds, for the comparison: a store's export with ids and
  // times masked and its lines sorted; any other file's bytes; "-" for none.
  static std::string Fingerprint(const std::string& work, const std::string& name) {
    const std::string path = work + "/" + name;
    if (!FileExists(path)) return FileExists(path + "-wal") ? "- with a log" : "-";
    if (!name.ends_with(".db")) return ReadFile(path);
    if (IntegrityCheck(path) != "ok") return "corrupt";
    const std::string dump = Korvane(work, name, {"export"}).out;
    static const std::regex kVolatile(R"re(("(id|[a-z_]+_id|[a-z_]+_am)": )("[^"]*"|null))re");
    std::istringstream lines(std::regex_replace(dump, kVolatile, "$1*"));
    std::vector<std::string> sorted;
    for (std::string line; std::getline(lines, line);) sorted.push_back(line);
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const std::string& line : sorted) text += line + "\n";
    return text;
  }

  std::vector<std::string> Fingerprints(const std::string& work) {
    std::vector<std::string> prints;
    for (const char* name : {"korvane.db", "peer.db", "neu.db", "ours.json", "out.json"}) {
      prints.push_back(Fingerprint(work, name));
    }
    return prints;
  }

  TempDir template_;
  TempDir scratch_;
};

TEST_F(FaultInjection, EveryWriteAndSyncThatFailsLeavesEachFileBeforeOrAfter) {
  const char* kFileNames[] = {"korvane.db", "peer.db", "neu.db", "ours.json", "out.json"};
  const std::string work = scratch_ / "work";
  long covered = 0, runs = 0;
  for (const WritingCommand& command : kCommands) {
    SCOPED_TRACE(command.name);
    Fresh(work);
    const std::vector<std::string> before = Fingerprints(work);
    Outcome clean = Run(command, work, 0, 0);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::vector<std::string> after = Fingerprints(work);
    ASSERT_NE(before, after) << "the command changed nothing";
    const long points = std::stol(ReadFile(scratch_ / "count"));
    ASSERT_GT(points, 0);
    covered += points;
    int failed = 0, completed = 0;
    std::set<std::string> messages;
    for (long n = 1; n <= points; ++n) {
      for (const int code : {ENOSPC, EIO}) {
        Fresh(work);
        Outcome r = Run(command, work, n, code);
        const std::vector<std::string> now = Fingerprints(work);
        bool unchanged = true;
        for (size_t f = 0; f < now.size(); ++f) {
          EXPECT_TRUE(now[f] == before[f] || now[f] == after[f])
              << "call " << n << " (" << std::strerror(code) << "): " << kFileNames[f]
              << " is neither as before nor as after; status " << r.status << ", " << r.err;
          unchanged = unchanged && now[f] == before[f];
        }
        if (r.status != 0) {
          ++failed;
          EXPECT_EQ(r.status, 1) << "call " << n << ": " << r.err;
          EXPECT_TRUE(SaysWhatFailed(r.err, code))
              << "call " << n << " (" << std::strerror(code) << "): " << r.err;
          messages.insert(r.err);
        } else {
          ++completed;
          // A failure the command could not notice (the log folded into the
          // file as the last connection closes) leaves the work done.
          EXPECT_FALSE(unchanged) << "call " << n << ": status 0, but nothing changed";
        }
        ++runs;
      }
    }
    std::printf("%s: %ld failure points, %d runs failed, %d completed\n", command.name, points,
                failed, completed);
    for (const std::string& message : messages) std::printf("  %s", message.c_str());
  }
  std::printf("%ld failure points covered in %ld runs (each failing with ENOSPC and with EIO)\n",
              covered, runs);
}

}  // namespace
}  // namespace korvane::test
