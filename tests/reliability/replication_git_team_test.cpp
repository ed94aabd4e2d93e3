// A team shares one fleet through git, as docs/team.md sets it up: a bare
// repository and three clones, each admin with a store of their own, and
// `korvane merge %O %A %B %P` as the merge driver of fleet.json. In random
// rounds the admins change their stores, export, commit, pull (the driver
// merges) and push in random order, or now and then let `korvane abgleich`
// do the rest of the cycle, some changes of two admins falling into one
// second. Afterwards every store exports exactly the fleet.json of the
// repository, no file ever held a conflict marker, and a one-field change
// is a two-line diff. Nothing is lost without a word: every value an admin
// set on a host or secret reference is in the final fleet, or a later
// change of that field replaced it, or a `hinweis:` line of a merge named
// it as dropped; every retirement holds. A genuine name conflict stops
// `git pull` with korvane's message, and doing what it says resolves it.
// KORVANE_GIT_SEED sets the seed, KORVANE_GIT_ROUNDS the number of rounds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/env_number.h"

namespace korvane::test {
namespace {

const std::string kGit = "/usr/bin/git";

// One admin: a clone of the repository and a store outside it.
struct Admin {
  std::string name;
  std::string clone;
  std::string store;
  int counter = 0;
  // Where the admin is in the daily cycle (Step).
  int step = 0;

  std::string Fresh(const std::string& kind) {
    return name + "-" + kind + std::to_string(++counter);
  }
};

// One value an admin set on a record's field, and what the field held in
// that admin's store just before.
struct Write {
  std::string table, id, field, value;
  std::optional<std::string> before;
};

// The change times of the rows of a dump by id: in the export's format a
// row's "geaendert_am" line comes before its "id" line.
std::map<std::string, std::string> ChangeTimes(const std::string& dump) {
  std::map<std::string, std::string> times;
  std::istringstream lines(dump);
  std::string time;
  for (std::string line; std::getline(lines, line);) {
    const size_t key = line.find_first_not_of(' ');
    if (key == std::string::npos) continue;
    if (line.compare(key, 16, "\"geaendert_am\": ") == 0) time = line.substr(key + 16);
    if (line.compare(key, 6, "\"id\": ") == 0) times[line.substr(key + 6)] = time;
  }
  return times;
}

// The steps of the daily cycle, taken one at a time, the admins' steps
// interleaved at random: a push that another's push overtook goes back to
// the pull.
enum Step { kPullAndImport, kWork, kExportAndCommit, kPullAndImportAgain, kPush, kSteps };

class GitTeam : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGit))
      GTEST_SKIP() << "git is not installed (scripts/setup test installs it)";
    std::filesystem::create_directories(dir_ / "home");
    const char* path = std::getenv("PATH");
    env_ = {{"HOME", dir_ / "home"},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_MERGE_AUTOEDIT", "no"},
            {"LC_ALL", "C"},
            // The driver is found as the set-up in docs/team.md names it: korvane on PATH.
            {"PATH", std::string(KORVANE_BUILD_DIR) + ":" + (path ? path : "/usr/bin:/bin")}};
    Git(dir_.path(), {"init", "--quiet", "--bare", "--initial-branch=main", "origin.git"});
    for (const char* name : {"anna", "ben", "cem"}) {
      admins_.push_back({name, dir_ / name, dir_ / (std::string(name) + ".db")});
    }
    // The first admin starts the repository with the attributes and an
    // empty fleet; the others clone it.
    for (Admin& a : admins_) {
      Git(dir_.path(), {"clone", "--quiet", dir_ / "origin.git", a.clone});
      for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
               {"merge.korvane.driver", "korvane merge %O %A %B %P"},
               {"merge.korvane.name", "korvane"},
               {"pull.rebase", "false"},
               {"user.name", a.name},
               {"user.email", a.name + "@example.org"}}) {
        Git(a.clone, {"config", key, value});
      }
      // The driver runs in the clone: a broken configuration there is none
      // of its business (korvane itself runs from elsewhere here).
      WriteFile(a.clone + "/config.json", "{\"dbPfad\": ");
      if (&a == &admins_.front()) {
        WriteFile(a.clone + "/.gitattributes", "fleet.json merge=korvane\n");
        ExportToFleet(a);
        Git(a.clone, {"add", ".gitattributes", "fleet.json"});
        Git(a.clone, {"commit", "--quiet", "-m", "fleet"});
        Git(a.clone, {"push", "--quiet", "origin", "main"});
      } else {
        Git(a.clone, {"pull", "--quiet"});
      }
      Import(a);
    }
  }

  CliResult RunGit(const std::string& cwd, const std::vector<std::string>& args) {
    RunOptions options{cwd};
    options.program = kGit;
    options.env = env_;
    return RunKorvane(args, options);
  }
  std::string Git(const std::string& cwd, const std::vector<std::string>& args) {
    CliResult r = RunGit(cwd, args);
    EXPECT_EQ(r.status, 0) << "git " << ::testing::PrintToString(args) << " in " << cwd << ":\n"
                           << r.out << r.err;
    return r.out;
  }
  CliResult Korvane(const Admin& a, const std::vector<std::string>& args,
                    const std::string& input = "") {
    RunOptions options{dir_ / "home", input};
    options.env = env_;
    options.env.emplace_back("KORVANE_DB", a.store);
    return RunKorvane(args, options);
  }
  void Must(const Admin& a, const std::vector<std::string>& args, const std::string& input = "") {
    CliResult r = Korvane(a, args, input);
    EXPECT_EQ(r.status, 0) << a.name << ": korvane " << ::testing::PrintToString(args) << "\n"
                           << r.err;
  }

  std::string Fleet(const Admin& a) { return ReadFile(a.clone + "/fleet.json"); }
  void ExportToFleet(const Admin& a) {
    CliResult r = Korvane(a, {"export"});
    ASSERT_EQ(r.status, 0) << r.err;
    WriteFile(a.clone + "/fleet.json", r.out);
  }
  void Import(const Admin& a) { Must(a, {"import"}, Fleet(a)); }

  // Whether any file of any clone holds a line that git's text merge writes.
  void ExpectNoConflictMarker() {
    for (const Admin& a : admins_) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(a.clone)) {
        if (entry.path().string().find("/.git") != std::string::npos) continue;
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
          ASSERT_FALSE(line.starts_with("<<<<<<<") || line.starts_with(">>>>>>>") ||
                       line == "=======")
              << entry.path() << " holds a conflict marker";
        }
      }
    }
  }

  // pull, then import what it brought, as the daily cycle does; the notes
  // of the driver are kept, and a merge's combined rows counted.
  void PullAndImport(Admin& a) {
    const std::string head = Git(a.clone, {"rev-parse", "HEAD"});
    CliResult pull = RunGit(a.clone, {"pull", "--quiet"});
    EXPECT_EQ(pull.status, 0) << a.name << ": git pull\n" << pull.out << pull.err;
    std::istringstream lines(pull.err);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("hinweis: ")) continue;
      notes_.push_back(line);
      clashes_ += line.find(") verworfen") != std::string::npos;
      retired_and_edited_ += line.find(", zugleich geaendert (") != std::string::npos;
    }
    if (Git(a.clone, {"rev-parse", "HEAD"}) != head) CountCombinedRows(a);
    ExpectNoConflictMarker();
    Import(a);
  }
  // Rows of a merge commit whose change time is neither parent's: combined
  // from both.
  void CountCombinedRows(const Admin& a) {
    if (Git(a.clone, {"log", "-1", "--format=%P"}).find(' ') == std::string::npos) return;
    const auto merged = ChangeTimes(Git(a.clone, {"show", "HEAD:fleet.json"}));
    const auto ours = ChangeTimes(Git(a.clone, {"show", "HEAD^1:fleet.json"}));
    const auto theirs = ChangeTimes(Git(a.clone, {"show", "HEAD^2:fleet.json"}));
    for (const auto& [id, time] : merged) {
      auto o = ours.find(id), t = theirs.find(id);
      if (o != ours.end() && t != theirs.end() && time != o->second && time != t->second)
        ++combined_;
    }
  }
  void ExportAndCommit(Admin& a, const std::string& message) {
    ExportToFleet(a);
    if (RunGit(a.clone, {"diff", "--quiet", "fleet.json"}).status == 0) return;
    Git(a.clone, {"commit", "--quiet", "-m", message, "fleet.json"});
  }
  // false: another push came first.
  bool Push(Admin& a) {
    CliResult r = RunGit(a.clone, {"push", "--quiet", "origin", "main"});
    EXPECT_TRUE(r.status == 0 || r.err.find("rejected") != std::string::npos) << r.err;
    return r.status == 0;
  }

  // The live rows of a's store that a query finds, one value per row.
  std::vector<std::string> Live(const Admin& a, const std::string& sql) {
    std::vector<std::string> values;
    for (const SqlRow& row : SqlQuery(a.store, sql)) values.push_back(row[0].value_or(""));
    return values;
  }
  template <class T>
  const T& Pick(const std::vector<T>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random_)];
  }
  int Dice(int sides) { return std::uniform_int_distribution<int>(0, sides - 1)(random_); }

  // Hosts that anyone may change, rename and retire; an admin's own hosts
  // ("<admin>-own-<n>") are retired and their names given to new hosts by
  // that admin only: a copy changed elsewhere while its name was re-used
  // would be a second live host of that name, a conflict no merge can take.
  static constexpr const char* kSharedHosts =
      "SELECT name FROM host WHERE geloescht_am IS NULL AND name NOT LIKE '%-own-%' ORDER BY id";

  // a sets a field of a host by its name through `host set`; the write is
  // remembered for the model.
  void SetHostField(Admin& a, const std::string& host, const std::string& field,
                    const std::string& value) {
    const auto id = SqlValue(
        a.store, "SELECT id FROM host WHERE geloescht_am IS NULL AND name = '" + host + "'");
    ASSERT_TRUE(id.has_value()) << host;
    const auto before =
        SqlValue(a.store, "SELECT " + field + " FROM host WHERE id = '" + *id + "'");
    Must(a, {"host", "set", host, field, value});
    writes_.push_back({"host", *id, field, value, before});
  }
  // a retires a live row by a command; the row must stay retired.
  void Retire(Admin& a, const std::string& table, const std::string& id,
              const std::vector<std::string>& command) {
    Must(a, command);
    retired_.emplace_back(table, id);
  }
  std::string HostId(const Admin& a, const std::string& name) {
    return SqlValue(a.store,
                    "SELECT id FROM host WHERE geloescht_am IS NULL AND name = '" + name + "'")
        .value_or("");
  }

  // One random change of a's store through the commands.
  void Change(Admin& a) {
    const std::vector<std::string> hosts = Live(a, kSharedHosts);
    const std::vector<std::string> vorgaenge =
        Live(a, "SELECT id FROM vorgang WHERE geloescht_am IS NULL ORDER BY id");
    switch (Dice(9)) {
      case 0: Must(a, {"host", "add", a.Fresh("h"), "amd64", "debian12"}); return;
      case 1: {
        if (hosts.empty()) break;
        static const std::vector<std::string> kFields = {"os",     "rolle",     "kommentar",
                                                         "vpn_ip", "public_ip", "name"};
        const std::string& field = Pick(kFields);
        SetHostField(a, Pick(hosts), field, field == "name" ? a.Fresh("h") : a.Fresh("v"));
        return;
      }
      case 2:
        if (hosts.size() < 3) break;
        {
          const std::string& host = Pick(hosts);
          Retire(a, "host", HostId(a, host), {"host", "rm", host});
        }
        return;
      case 3: {
        // Retire an own host and give its name to a new one.
        const std::string own = a.name + "-own-" + std::to_string(Dice(2));
        if (!Live(a, "SELECT id FROM host WHERE geloescht_am IS NULL AND name = '" + own + "'")
                 .empty()) {
          Retire(a, "host", HostId(a, own), {"host", "rm", own});
        }
        Must(a, {"host", "add", own, "arm64", "debian12", "re-used"});
        return;
      }
      case 4: {
        const std::vector<std::string> all =
            Live(a, "SELECT name FROM host WHERE geloescht_am IS NULL ORDER BY id");
        if (all.empty()) break;
        Must(a, {"secret", "add", Pick(all), "postgres", a.Fresh("s"), "vault:kv/" + a.name});
        return;
      }
      case 5: {
        const std::vector<SqlRow> secrets =
            SqlQuery(a.store,
                     "SELECT h.name, s.dienst, s.name, s.id, s.zweck FROM secret_ref s"
                     " JOIN host h ON h.id = s.host_id "
                     "WHERE s.geloescht_am IS NULL AND h.geloescht_am IS NULL ORDER BY s.id");
        if (secrets.empty()) break;
        const SqlRow& s = Pick(secrets);
        if (Dice(3) == 0) {
          Retire(a, "secret_ref", *s[3], {"secret", "rm", *s[0], *s[1], *s[2]});
        } else {
          const std::string value = a.Fresh("z");
          Must(a, {"secret", "set", *s[0], *s[1], *s[2], "zweck", value});
          writes_.push_back({"secret_ref", *s[3], "zweck", value, s[4]});
        }
        return;
      }
      case 6: {
        std::string host = hosts.empty() ? "" : ", \"host\": \"" + Pick(hosts) + "\"";
        Must(a, {"vorgang", "add"},
             "{\"typ\": \"update\", \"dienst\": \"nginx\", \"admin\": \"" + a.name + "\"" + host +
                 ", \"positionen\": [{\"art\": \"material\", \"inhalt\": \"" + a.Fresh("p") +
                 "\"}, {\"art\": \"dienstleistung\", \"inhalt\": \"geprueft\"}]}");
        return;
      }
      case 7: {
        // Closing an operation: its items ticked off, then its status. The
        // success gate may refuse a status that copies merged elsewhere
        // make untrue, and an item reopened under an operation "erfolg"
        // whose only item "ok" it is; a refusal changes nothing.
        if (vorgaenge.empty()) break;
        const std::string& id = Pick(vorgaenge);
        CliResult item = Korvane(
            a, {"vorgang", "position", id, std::to_string(1 + Dice(2)), Dice(4) ? "ok" : "offen"});
        EXPECT_TRUE(item.status == 0 || item.err.starts_with("fehler: Tor vor Erfolg")) << item.err;
        CliResult r = Korvane(a, {"vorgang", "status", id, Dice(3) ? "erfolg" : "fehler"});
        EXPECT_TRUE(r.status == 0 || r.err.starts_with("fehler: Tor vor Erfolg")) << r.err;
        return;
      }
      case 8:
        if (vorgaenge.size() < 3) break;
        {
          const std::string& id = Pick(vorgaenge);
          Retire(a, "vorgang", id, {"vorgang", "rm", id});
        }
        return;
    }
    Must(a, {"hersteller", "add", a.Fresh("m")});
  }

  // Two admins change one host within one second: the same field to
  // different values, different fields, or one retires it while the other
  // changes it. Counts the pairs whose change times came out equal.
  // REQUIRES: both are at work (kWork): their stores hold what they pulled
  // and their own changes since, as the daily cycle has it.
  void SameSecond(Admin& a, Admin& b) {
    const std::string shared =
        "SELECT id, name FROM host WHERE geloescht_am IS NULL AND name NOT LIKE '%-own-%' "
        "ORDER BY id";
    const std::vector<SqlRow> in_a = SqlQuery(a.store, shared), in_b = SqlQuery(b.store, shared);
    std::vector<SqlRow> in_both;
    std::set_intersection(in_a.begin(), in_a.end(), in_b.begin(), in_b.end(),
                          std::back_inserter(in_both));
    if (in_both.empty()) return;
    const SqlRow& host = Pick(in_both);
    switch (Dice(3)) {
      case 0: Retire(a, "host", *host[0], {"host", "rm", *host[1]}); break;
      case 1: SetHostField(a, *host[1], "rolle", a.Fresh("r")); break;
      default: SetHostField(a, *host[1], "kommentar", a.Fresh("k")); break;
    }
    SetHostField(b, *host[1], "kommentar", b.Fresh("k"));
    const std::string time = "SELECT geaendert_am FROM host WHERE id = '" + *host[0] + "'";
    if (SqlValue(a.store, time) == SqlValue(b.store, time)) ++same_second_;
  }

  // One step of a's daily cycle.
  void Advance(Admin& a) {
    switch (a.step) {
      case kPullAndImport: PullAndImport(a); break;
      case kWork:
        for (int n = 1 + Dice(4); n > 0; --n) Change(a);
        break;
      case kExportAndCommit:
        // Now and then the rest of the cycle in one command.
        if (Dice(3) == 0) {
          Abgleich(a);
          a.step = kPullAndImport;
          return;
        }
        ExportAndCommit(a, a.Fresh("commit "));
        break;
      case kPullAndImportAgain: PullAndImport(a); break;
      case kPush:
        if (!Push(a)) {
          ++overtaken_;
          a.step = kPullAndImportAgain;
          return;
        }
        break;
    }
    a.step = (a.step + 1) % kSteps;
  }

  // `korvane abgleich`: the store merged with the file against the base,
  // committed, pulled, imported and pushed; its notes are kept as the
  // driver's are.
  void Abgleich(Admin& a) {
    CliResult r = Korvane(a, {"abgleich", a.clone + "/fleet.json"});
    EXPECT_EQ(r.status, 0) << a.name << ": korvane abgleich\n" << r.out << r.err;
    ++abgleich_runs_;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("hinweis: ")) continue;
      notes_.push_back(line);
      clashes_ += line.find(") verworfen") != std::string::npos;
      retired_and_edited_ += line.find(", zugleich geaendert (") != std::string::npos;
    }
    ExpectNoConflictMarker();
  }

  // Everyone commits what their store holds and pushes it, then pulls the
  // result: every store then holds the same rows.
  void Converge() {
    for (Admin& a : admins_) {
      // What the store holds beyond its last pull is committed first: an
      // import keeps rows whole and would weigh it against the merge.
      ExportAndCommit(a, "last work");
      do PullAndImport(a);
      while (!Push(a));
      a.step = kPullAndImport;
    }
    for (Admin& a : admins_) PullAndImport(a);
  }

  void ExpectEveryStoreExportsTheFleet() {
    const std::string fleet =
        Git(dir_.path(), {"--git-dir", dir_ / "origin.git", "show", "main:fleet.json"});
    for (Admin& a : admins_) {
      EXPECT_EQ(Fleet(a), fleet) << a.name;
      CliResult exported = Korvane(a, {"export"});
      EXPECT_EQ(exported.out, fleet) << a.name << "'s store differs from fleet.json";
    }
  }

  TempDir dir_;
  EnvChanges env_;
  std::vector<Admin> admins_;
  std::mt19937 random_;
  int same_second_ = 0;
  int overtaken_ = 0;
  int abgleich_runs_ = 0;
  // The model: the values set and the rows retired, and what the merges
  // said and did.
  std::vector<Write> writes_;
  std::vector<std::pair<std::string, std::string>> retired_;  // table, id
  std::vector<std::string> notes_;
  int clashes_ = 0, retired_and_edited_ = 0, combined_ = 0;

  // Every value set is in the final store, or a later write to the field
  // replaced it (its writer's store held the value before), or a note named
  // it as dropped; every retired row is retired.
  void ExpectNothingLostSilently(const Admin& final) {
    for (const Write& w : writes_) {
      const auto now = SqlValue(
          final.store, "SELECT " + w.field + " FROM " + w.table + " WHERE id = '" + w.id + "'");
      if (now == w.value) continue;
      const bool replaced = std::ranges::any_of(writes_, [&](const Write& later) {
        return later.table == w.table && later.id == w.id && later.field == w.field &&
               later.before == w.value;
      });
      if (replaced) continue;
      const bool noted = std::ranges::any_of(notes_, [&](const std::string& note) {
        return note.find(": " + w.field + ": ") != std::string::npos &&
               note.find(", \"" + w.value + "\" (") != std::string::npos &&
               note.ends_with(") verworfen");
      });
      EXPECT_TRUE(noted) << w.table << " " << w.id << " " << w.field << " = " << w.value
                         << " is lost without a note; now " << now.value_or("NULL");
    }
    for (const auto& [table, id] : retired_) {
      EXPECT_EQ(SqlValue(final.store, "SELECT geloescht_am IS NOT NULL FROM " + table +
                                          " WHERE id = '" + id + "'"),
                "1")
          << table << " " << id << " is live again";
    }
  }
};

TEST_F(GitTeam, EveryStoreEndsWithTheFleetAndNoConflictMarker) {
  const unsigned seed = static_cast<unsigned>(EnvNumber("KORVANE_GIT_SEED", 25));
  const int rounds = EnvNumber("KORVANE_GIT_ROUNDS", 200);
  random_.seed(seed);
  SCOPED_TRACE("KORVANE_GIT_SEED=" + std::to_string(seed));
  for (Admin& a : admins_) {
    Must(a, {"host", "add", a.Fresh("h"), "amd64", "debian12"});
    Must(a, {"host", "add", a.name + "-own-0", "amd64", "debian12"});
  }
  for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
    Admin& a = admins_[Dice(3)];
    Advance(a);
    if (Dice(2) == 0) {
      Admin& other = admins_[(&a - admins_.data() + 1 + Dice(2)) % admins_.size()];
      auto at_work = [](const Admin& x) { return x.step == kWork || x.step == kExportAndCommit; };
      if (at_work(a) && at_work(other)) SameSecond(a, other);
    }
  }
  ASSERT_NO_FATAL_FAILURE(Converge());
  ExpectNoConflictMarker();
  ExpectEveryStoreExportsTheFleet();
  // The rounds did what they are for: pushes overtaken by others' (so that
  // the driver merged diverged histories) and changes of one second.
  EXPECT_GT(overtaken_, 0);
  EXPECT_GT(same_second_, 0);
  EXPECT_GT(abgleich_runs_, 0);
  const std::string merges = Git(admins_[0].clone, {"log", "--merges", "--format=%h"});
  EXPECT_FALSE(merges.empty());
  ExpectNothingLostSilently(admins_[0]);
  // The driver combined rows, met one field changed differently on both
  // sides, and a retirement against an edit.
  std::printf(
      "%zu writes, %zu retirements, %d abgleich runs; merges combined %d rows, noted %d clashes "
      "and %d retirements against edits\n",
      writes_.size(), retired_.size(), abgleich_runs_, combined_, clashes_, retired_and_edited_);
  EXPECT_GT(combined_, 0);
  EXPECT_GT(clashes_, 0);
  EXPECT_GT(retired_and_edited_, 0);

  // One field changed is two lines in the history: the field and the change time.
  Admin& a = admins_[0];
  if (Live(a, kSharedHosts).empty()) {
    Must(a, {"host", "add", a.Fresh("h"), "amd64", "debian12"});
    ExportAndCommit(a, "one more host");
  }
  const std::string host = Live(a, kSharedHosts).front();
  Must(a, {"host", "set", host, "kommentar", "RAM getauscht"});
  ExportAndCommit(a, "one field");
  const std::string diff = Git(a.clone, {"log", "-p", "-1", "--format=", "-U0", "fleet.json"});
  std::vector<std::string> changed;
  std::istringstream lines(diff);
  for (std::string line; std::getline(lines, line);) {
    if ((line.starts_with("+") || line.starts_with("-")) && !line.starts_with("+++") &&
        !line.starts_with("---"))
      changed.push_back(line.substr(0, 1) + line.substr(line.find_first_not_of(" +-")));
  }
  std::sort(changed.begin(), changed.end());
  ASSERT_EQ(changed.size(), 4u) << diff;
  EXPECT_TRUE(changed[0].starts_with("+\"geaendert_am\": ")) << diff;
  EXPECT_EQ(changed[1], "+\"kommentar\": \"RAM getauscht\",") << diff;
  EXPECT_TRUE(changed[2].starts_with("-\"geaendert_am\": ")) << diff;
  EXPECT_TRUE(changed[3].starts_with("-\"kommentar\": ")) << diff;
  // Nothing but the store and fleet.json came of it: no file in any clone
  // beyond the tracked ones and the configuration put there.
  for (Admin& admin : admins_) {
    EXPECT_EQ(Git(admin.clone, {"status", "--porcelain", "--ignored"}), "?? config.json\n")
        << admin.name;
  }
}

// What a team found the row-whole merge throw away, replayed through git
// with the driver: two admins, each from the same pulled fleet, change one
// host's different fields, rotate a secret while another moves it, retire a
// host while another comments on it, and set one field to different values.
// One pull merges it all: both fields, the rotation and the move, the
// retirement with the comment on the retired row; the clash keeps one
// value, and `hinweis:` lines name the dropped one with both sides and the
// retirement against the edit.
TEST_F(GitTeam, ThePullKeepsBothAdminsWork) {
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-05", "amd64", "debian12", "web"});
  Must(anna, {"host", "add", "web-09", "amd64", "debian12", "web"});
  Must(anna, {"host", "add", "db-01", "amd64", "debian12", "db"});
  Must(anna, {"secret", "add", "db-01", "postgres", "app", "datei:/etc/pg"});
  ExportAndCommit(anna, "fleet");
  ASSERT_TRUE(Push(anna));
  PullAndImport(ben);

  Must(anna, {"host", "set", "web-05", "kommentar", "RAM auf 64 GB erweitert"});
  Must(anna, {"secret", "rotiert", "db-01", "postgres", "app", "2027-01-01 10:00:00"});
  Must(anna, {"host", "rm", "web-09"});
  Must(anna, {"host", "set", "db-01", "os", "debian13"});
  ExportAndCommit(anna, "anna's day");
  ASSERT_TRUE(Push(anna));
  Must(ben, {"host", "set", "web-05", "rolle", "web-static"});
  Must(ben, {"secret", "set", "db-01", "postgres", "app", "speicher", "vault:kv/db"});
  Must(ben, {"host", "set", "web-09", "kommentar", "Luefter getauscht"});
  Must(ben, {"host", "set", "db-01", "os", "trixie"});
  ExportAndCommit(ben, "ben's day");

  CliResult pull = RunGit(ben.clone, {"pull", "--quiet"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  Import(ben);
  ASSERT_TRUE(Push(ben));
  PullAndImport(anna);
  PullAndImport(admins_[2]);
  ExpectEveryStoreExportsTheFleet();
  for (const Admin& a : {anna, ben}) {
    EXPECT_EQ(SqlText(a.store,
                      "SELECT name, rolle, kommentar, os, geloescht_am IS NOT NULL "
                      "FROM host ORDER BY name"),
              "db-01|db|NULL|" + std::string("trixie") +
                  "|0|\nweb-05|web-static|RAM auf 64 GB erweitert|debian12|0|\n"
                  "web-09|web|Luefter getauscht|debian12|1|\n")
        << a.name;
    EXPECT_EQ(SqlText(a.store, "SELECT speicher, rotiert_am FROM secret_ref"),
              "vault:kv/db|2027-01-01 10:00:00|\n")
        << a.name;
  }
  // ben's change of os came later, so it holds; anna's is named. ben
  // pulled: his side is "unsere".
  EXPECT_NE(pull.err.find("hinweis: host \"db-01\": os: \"trixie\" (unsere: fleet.json) gilt, "
                          "\"debian13\" (ihre: fleet.json) verworfen\n"),
            std::string::npos)
      << pull.err;
  EXPECT_NE(pull.err.find("hinweis: host \"web-09\": stillgelegt (ihre: fleet.json), zugleich "
                          "geaendert (unsere: fleet.json): kommentar; die Aenderung bleibt am "
                          "stillgelegten Datensatz\n"),
            std::string::npos)
      << pull.err;
}

// Two admins add a host of one name: the pull stops with fleet.json
// conflicted, korvane's message names both rows, and retiring one's own
// row, taking in the other side and committing the export resolves it.
TEST_F(GitTeam, ANameConflictStopsThePullAndTheMessageResolvesIt) {
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-03", "amd64", "debian12"});
  Must(ben, {"host", "add", "web-03", "arm64", "debian12"});
  const std::string id_anna = *SqlValue(anna.store, "SELECT id FROM host WHERE name = 'web-03'");
  const std::string id_ben = *SqlValue(ben.store, "SELECT id FROM host WHERE name = 'web-03'");
  ExportAndCommit(anna, "web-03");
  ASSERT_TRUE(Push(anna));
  ExportAndCommit(ben, "web-03 too");
  const std::string ours = Fleet(ben);

  CliResult pull = RunGit(ben.clone, {"pull"});
  EXPECT_NE(pull.status, 0);
  // The message names both rows, ben's own first, each by its side, the
  // file by its path in the repository, and the steps that resolve it.
  const std::string message =
      "fehler: fleet.json (ihre): host: \"web-03\" ist zweimal lebend: " + id_ben.substr(0, 12) +
      " (unsere: fleet.json) und " + id_anna.substr(0, 12) +
      " (ihre: fleet.json); zum Loesen den eigenen stilllegen (korvane host rm ...), dann git "
      "show MERGE_HEAD:fleet.json | korvane import, korvane export > fleet.json, git add "
      "fleet.json, git commit --no-edit\n";
  EXPECT_NE(pull.err.find(message), std::string::npos) << pull.out << pull.err;
  EXPECT_EQ(Git(ben.clone, {"diff", "--name-only", "--diff-filter=U"}), "fleet.json\n");
  EXPECT_EQ(Fleet(ben), ours);
  ExpectNoConflictMarker();

  // The way out: retire one's own row (hier), take in the other side's rows,
  // commit the export as the merge.
  Must(ben, {"host", "rm", "web-03"});
  Must(ben, {"import"}, Git(ben.clone, {"show", "MERGE_HEAD:fleet.json"}));
  ExportToFleet(ben);
  Git(ben.clone, {"add", "fleet.json"});
  Git(ben.clone, {"commit", "--quiet", "--no-edit"});
  ASSERT_TRUE(Push(ben));
  PullAndImport(anna);
  PullAndImport(admins_[2]);
  ExpectEveryStoreExportsTheFleet();
  EXPECT_EQ(
      SqlText(anna.store, "SELECT id FROM host WHERE name = 'web-03' AND geloescht_am IS NULL"),
      id_anna + "|\n");
  EXPECT_NE(Git(ben.clone, {"log", "-1", "--format=%p"}).find(' '), std::string::npos)
      << "the resolution is a merge commit";
}

}  // namespace
}  // namespace korvane::test
