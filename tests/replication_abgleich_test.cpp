// A team through git with the real git: a bare repository on disk, three
// clones, three stores. Every case of a teammate's work lost by merging whole
// rows is replayed through `korvane abgleich`, and, where git merges, through
// the plain cycle of export, commit, pull (git calls `korvane merge`),
// import and push: both fields of one host kept, a rotation kept beside an
// unrelated edit, a retirement kept with the comment on the retired row and
// a note, a same-field clash noted with both values, a forgotten import
// losing nothing. Besides: the refusals of a tree abgleich cannot work in,
// the driver set up in a fresh clone, a real conflict left in git's
// conflicted state with steps that resolve it, and a push refused because
// someone pushed meanwhile, tried again.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/child_process.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

const std::string kGit = "/usr/bin/git";

struct Admin {
  std::string name;
  std::string clone;
  std::string store;
};

// How the admins exchange their work.
enum class Cycle { kAbgleich, kPlainGit };

class Team : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kGit)) GTEST_SKIP() << "git is not installed";
    std::filesystem::create_directories(dir_ / "home");
    env_ = {{"HOME", dir_ / "home"}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"LC_ALL", "C"}};
    Git(dir_.path(), {"init", "--quiet", "--bare", "--initial-branch=main", "origin.git"});
    for (const char* name : {"anna", "ben", "cem"}) {
      Admin& a = admins_.emplace_back(Admin{name, dir_ / name, dir_ / (std::string(name) + ".db")});
      Git(dir_.path(), {"clone", "--quiet", dir_ / "origin.git", a.clone});
      Git(a.clone, {"config", "user.name", a.name});
      Git(a.clone, {"config", "user.email", a.name + "@example.org"});
      if (&a == &admins_.front()) {
        WriteFile(a.clone + "/.gitattributes", "fleet.json merge=korvane\n");
        Must(a, {"init"});
        WriteFile(a.clone + "/fleet.json", Must(a, {"export"}));
        Git(a.clone, {"add", ".gitattributes", "fleet.json"});
        Git(a.clone, {"commit", "--quiet", "-m", "fleet"});
        Git(a.clone, {"push", "--quiet", "origin", "main"});
      } else {
        Git(a.clone, {"pull", "--quiet"});
      }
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
    EXPECT_EQ(r.status, 0) << "git " << ::testing::PrintToString(args) << ":\n" << r.err;
    return r.out;
  }
  CliResult Korvane(const Admin& a, const std::vector<std::string>& args,
                    const std::string& input = "") {
    RunOptions options{a.clone, input};
    options.env = env_;
    options.env.emplace_back("KORVANE_DB", a.store);
    return RunKorvane(args, options);
  }
  std::string Must(const Admin& a, const std::vector<std::string>& args,
                   const std::string& input = "") {
    CliResult r = Korvane(a, args, input);
    EXPECT_EQ(r.status, 0) << a.name << ": korvane " << ::testing::PrintToString(args) << "\n"
                           << r.err;
    return r.out;
  }
  // One `abgleich`; its standard error (the notes) is returned.
  std::string Abgleich(const Admin& a) {
    CliResult r = Korvane(a, {"abgleich", "fleet.json"});
    EXPECT_EQ(r.status, 0) << a.name << ": abgleich\n" << r.out << r.err;
    summaries_ += r.out;
    return r.err;
  }
  // The plain cycle, the driver set up by hand: the day's work exported and
  // committed, pulled (git's merge calls the driver), imported and pushed;
  // its standard error (the driver's and the import's).
  std::string PlainCycle(const Admin& a) {
    Git(a.clone,
        {"config", "merge.korvane.driver", std::string(KORVANE_BIN) + " merge %O %A %B %P"});
    std::string err;
    WriteFile(a.clone + "/fleet.json", Must(a, {"export"}));
    if (RunGit(a.clone, {"diff", "--quiet", "fleet.json"}).status != 0) {
      Git(a.clone, {"commit", "--quiet", "-m", "fleet", "fleet.json"});
    }
    CliResult pulled = RunGit(a.clone, {"pull", "--quiet", "--no-rebase", "--no-edit"});
    EXPECT_EQ(pulled.status, 0) << pulled.err;
    err += pulled.err;
    err += Korvane(a, {"import"}, ReadFile(a.clone + "/fleet.json")).err;
    Git(a.clone, {"push", "--quiet", "origin", "HEAD"});
    return err;
  }
  std::string Exchange(Cycle cycle, const Admin& a) {
    return cycle == Cycle::kAbgleich ? Abgleich(a) : PlainCycle(a);
  }
  // Everyone exchanges in turn, twice, so that all hold the same.
  void Settle(Cycle cycle) {
    for (int round = 0; round < 2; ++round) {
      for (const Admin& a : admins_) Exchange(cycle, a);
    }
  }
  std::string Value(const Admin& a, const std::string& sql) {
    return SqlValue(a.store, sql).value_or("NULL");
  }
  // The value of sql in every store there is, which must agree.
  std::string Agreed(const std::string& sql) {
    const std::string first = Value(admins_[0], sql);
    for (const Admin& a : admins_) {
      if (FileExists(a.store)) {
        EXPECT_EQ(Value(a, sql), first) << a.name << ": " << sql;
      }
    }
    return first;
  }

  TempDir dir_;
  EnvChanges env_;
  std::vector<Admin> admins_;
  std::string summaries_;  // the standard output of every abgleich
};

class TeamCases : public Team, public ::testing::WithParamInterface<Cycle> {};

// Two fields of one host, changed on two copies: both stay.
TEST_P(TeamCases, BothFieldsOfOneHostAreKept) {
  const Cycle cycle = GetParam();
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-05", "amd64", "debian12", "web"});
  Settle(cycle);
  Must(anna, {"host", "set", "web-05", "kommentar", "RAM auf 64 GB erweitert"});
  Must(ben, {"host", "set", "web-05", "rolle", "web-static"});
  Exchange(cycle, anna);
  Exchange(cycle, ben);
  Settle(cycle);
  EXPECT_EQ(Agreed("SELECT kommentar FROM host WHERE name = 'web-05'"), "RAM auf 64 GB erweitert");
  EXPECT_EQ(Agreed("SELECT rolle FROM host WHERE name = 'web-05'"), "web-static");
}

// A rotation and an unrelated edit of the same secret reference.
TEST_P(TeamCases, ARotationSurvivesAnUnrelatedEdit) {
  const Cycle cycle = GetParam();
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "db-01", "amd64", "debian12"});
  Must(anna, {"secret", "add", "db-01", "postgres", "app", "vault:kv/alt"});
  Settle(cycle);
  Must(anna, {"secret", "rotiert", "db-01", "postgres", "app", "2026-12-01 10:00:00"});
  Must(ben, {"secret", "set", "db-01", "postgres", "app", "speicher", "vault:kv/neu"});
  Exchange(cycle, anna);
  Exchange(cycle, ben);
  Settle(cycle);
  EXPECT_EQ(Agreed("SELECT rotiert_am FROM secret_ref WHERE name = 'app'"), "2026-12-01 10:00:00");
  EXPECT_EQ(Agreed("SELECT speicher FROM secret_ref WHERE name = 'app'"), "vault:kv/neu");
}

// A host retired on one copy and edited later on one that had not pulled:
// it stays retired, the comment on the retired row, and a note says so.
TEST_P(TeamCases, ARetirementHoldsAndTheEditStaysOnIt) {
  const Cycle cycle = GetParam();
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-09", "amd64", "debian12"});
  Settle(cycle);
  Must(anna, {"host", "rm", "web-09"});
  Must(ben, {"host", "set", "web-09", "kommentar", "L\u00fcfter getauscht"});
  std::string notes = Exchange(cycle, anna);
  notes += Exchange(cycle, ben);
  Settle(cycle);
  EXPECT_NE(Agreed("SELECT geloescht_am FROM host WHERE name = 'web-09'"), "NULL");
  EXPECT_EQ(Agreed("SELECT kommentar FROM host WHERE name = 'web-09'"), "L\u00fcfter getauscht");
  EXPECT_NE(notes.find("hinweis: host \"web-09\": stillgelegt"), std::string::npos) << notes;
}

// The same field changed to two values: one holds everywhere, and a note
// names both with their sides.
TEST_P(TeamCases, ASameFieldClashIsNotedWithBothValues) {
  const Cycle cycle = GetParam();
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-07", "amd64", "debian12"});
  Settle(cycle);
  Must(anna, {"host", "set", "web-07", "rolle", "cache"});
  Must(ben, {"host", "set", "web-07", "rolle", "proxy"});
  std::string notes = Exchange(cycle, anna);
  notes += Exchange(cycle, ben);
  Settle(cycle);
  const std::string rolle = Agreed("SELECT rolle FROM host WHERE name = 'web-07'");
  EXPECT_TRUE(rolle == "cache" || rolle == "proxy") << rolle;
  const size_t note = notes.find("hinweis: host \"web-07\": rolle: ");
  ASSERT_NE(note, std::string::npos) << notes;
  const std::string line = notes.substr(note, notes.find('\n', note) - note);
  EXPECT_NE(line.find("\"cache\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"proxy\""), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cycles, TeamCases, ::testing::Values(Cycle::kAbgleich, Cycle::kPlainGit),
                         [](const ::testing::TestParamInfo<Cycle>& info) {
                           return info.param == Cycle::kAbgleich ? "abgleich" : "plainGit";
                         });

// An operation retired on one copy while another marks its item ok: the
// merges against the base keep the item retired too and note it; import
// and sync, which keep rows whole, leave the item live under the retired
// operation and warn.
TEST_F(Team, AnItemUnderARetiredOperation) {
  Admin &anna = admins_[0], &ben = admins_[1];
  const std::string booked = Must(anna, {"vorgang", "add"},
                                  R"({"typ":"update","dienst":"nginx","admin":"anna",)"
                                  R"("positionen":[{"art":"dienstleistung","inhalt":"reload"}]})");
  const std::string id = booked.substr(booked.find(": ") + 2, 12);
  Abgleich(anna);
  Abgleich(ben);
  // Through import: a copy of ben's store before the exchange.
  std::filesystem::copy_file(ben.store, dir_ / "ben-copy.db");
  Must(anna, {"vorgang", "rm", id});
  Must(ben, {"vorgang", "position", id, "1", "ok"});
  std::string notes = Abgleich(anna);
  notes += Abgleich(ben);
  notes += Abgleich(anna);
  EXPECT_NE(Agreed("SELECT geloescht_am FROM vorgang_position"), "NULL");
  EXPECT_EQ(Agreed("SELECT status FROM vorgang_position"), "ok");
  EXPECT_NE(notes.find("hinweis: "), std::string::npos) << notes;

  // anna's retirement against a copy of ben's store whose item carries the
  // later change: whole rows leave the item live, and import and sync warn.
  const std::string warning = "warnung: vorgang " + id + ": stillgelegt, aber Position 1 lebend\n";
  SqlExec(dir_ / "ben-copy.db",
          "UPDATE vorgang_position SET status = 'ok', geaendert_am = datetime('now', '+1 hour')");
  std::filesystem::copy_file(dir_ / "ben-copy.db", dir_ / "ben-copy2.db");
  std::filesystem::copy_file(anna.store, dir_ / "anna-copy.db");
  const Admin copy{"copy", ben.clone, dir_ / "ben-copy.db"};
  CliResult imported = Korvane(copy, {"import"}, Must(anna, {"export"}));
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find(warning), std::string::npos) << imported.err;
  const Admin second{"second", ben.clone, dir_ / "ben-copy2.db"};
  CliResult synced = Korvane(second, {"sync", dir_ / "anna-copy.db"});
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.err.find(warning), std::string::npos) << synced.err;
}

// A plain `git pull` brought a colleague's new host and comment, never
// imported; then a change of one's own and `abgleich`: nothing of the
// colleague's is lost, since the base is the version this store last
// exchanged, not what the pull left.
TEST_F(Team, AForgottenImportLosesNothing) {
  Admin &anna = admins_[0], &ben = admins_[1];
  Must(anna, {"host", "add", "web-05", "amd64", "debian12"});
  Abgleich(anna);
  Abgleich(ben);
  Must(anna, {"host", "add", "web-06", "amd64", "debian12"});
  Must(anna, {"host", "set", "web-05", "kommentar", "neue Platte"});
  Abgleich(anna);
  Git(ben.clone, {"pull", "--quiet", "--no-rebase"});
  Must(ben, {"host", "add", "web-08", "arm64", "debian12"});
  Abgleich(ben);
  Abgleich(anna);
  for (const Admin* a : {&anna, &ben}) {
    EXPECT_EQ(
        Value(*a, "SELECT group_concat(name, ',') FROM (SELECT name FROM host ORDER BY name)"),
        "web-05,web-06,web-08")
        << a->name;
    EXPECT_EQ(Value(*a, "SELECT kommentar FROM host WHERE name = 'web-05'"), "neue Platte")
        << a->name;
  }
  // The shared file holds everyone's work too.
  Git(admins_[2].clone, {"pull", "--quiet", "--no-rebase"});
  const std::string fleet = ReadFile(admins_[2].clone + "/fleet.json");
  EXPECT_NE(fleet.find("\"neue Platte\""), std::string::npos);
  EXPECT_NE(fleet.find("\"web-08\""), std::string::npos);
}

// A store that lost rows (a new file at the same path) takes them back
// from the file, which keeps every row.
TEST_F(Team, AStoreThatLostRowsTakesThemBack) {
  Admin& anna = admins_[0];
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  Must(anna, {"host", "add", "web-02", "amd64", "debian12"});
  Abgleich(anna);
  const std::string fleet = ReadFile(anna.clone + "/fleet.json");
  std::filesystem::remove(anna.store);
  Must(anna, {"host", "add", "web-03", "amd64", "debian12"});
  Abgleich(anna);
  EXPECT_EQ(
      Value(anna, "SELECT group_concat(name, ',') FROM (SELECT name FROM host ORDER BY name)"),
      "web-01,web-02,web-03");
  const std::string now = ReadFile(anna.clone + "/fleet.json");
  EXPECT_NE(now.find("\"web-01\""), std::string::npos);
  EXPECT_NE(now.find("\"web-03\""), std::string::npos);
}

// The driver is set up in a clone that lacks it, naming this program by its
// path (it is not on the PATH here); the commit names who, where and how
// many; the summary names the records.
TEST_F(Team, SetsUpTheDriverCommitsAndSummarises) {
  Admin &anna = admins_[0], &ben = admins_[1];
  EXPECT_EQ(RunGit(anna.clone, {"config", "--get", "merge.korvane.driver"}).status, 1);
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  Must(anna, {"host", "add", "web-02", "amd64", "debian12"});
  CliResult r = Korvane(anna, {"abgleich", "fleet.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Abgleich fleet.json:  herein +0/~0  \u00b7  hinaus +2/~0\n"
            "  hinaus: host web-01 (neu)\n"
            "  hinaus: host web-02 (neu)\n");
  EXPECT_EQ(Git(anna.clone, {"config", "--get", "merge.korvane.driver"}),
            std::string(KORVANE_BIN) + " merge %O %A %B %P\n");
  const std::string subject = Git(anna.clone, {"log", "-1", "--format=%s"});
  EXPECT_TRUE(subject.starts_with("korvane abgleich: 2 Datensaetze von ")) << subject;
  EXPECT_EQ(Git(anna.clone, {"status", "--porcelain"}), "");
  // The file went out: a fresh clone's abgleich brings both in.
  CliResult in = Korvane(ben, {"abgleich", "fleet.json"});
  EXPECT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(in.out,
            "Abgleich fleet.json:  herein +2/~0  \u00b7  hinaus +0/~0\n"
            "  herein: host web-01 (neu)\n"
            "  herein: host web-02 (neu)\n");
  // Nothing new: no commit, nothing listed.
  const std::string head = Git(ben.clone, {"rev-parse", "HEAD"});
  CliResult again = Korvane(ben, {"abgleich", "fleet.json"});
  EXPECT_EQ(again.out, "Abgleich fleet.json:  herein +0/~0  \u00b7  hinaus +0/~0\n");
  EXPECT_EQ(Git(ben.clone, {"rev-parse", "HEAD"}), head);
}

// Two live hosts of one name: abgleich stops with git in the merge, says
// what to do, and doing it resolves the conflict.
TEST_F(Team, ARealConflictStopsWithTheStepsThatResolveIt) {
  Admin &anna = admins_[0], &ben = admins_[1];
  Abgleich(ben);
  Must(anna, {"host", "add", "web-03", "amd64", "debian12", "anna"});
  Must(ben, {"host", "add", "web-03", "amd64", "debian12", "ben"});
  Abgleich(anna);
  const std::string before = Must(ben, {"export"});
  CliResult r = Korvane(ben, {"abgleich", "fleet.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"web-03\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1. git merge --abort"), std::string::npos) << r.err;
  EXPECT_EQ(RunGit(ben.clone, {"rev-parse", "-q", "--verify", "MERGE_HEAD"}).status, 0);
  EXPECT_EQ(Must(ben, {"export"}), before);
  // A second abgleich in the middle of the merge is refused.
  EXPECT_EQ(Korvane(ben, {"abgleich", "fleet.json"}).status, 1);
  // The steps.
  Git(ben.clone, {"merge", "--abort"});
  Must(ben, {"host", "set", "web-03", "name", "web-03b"});
  Abgleich(ben);
  Abgleich(anna);
  EXPECT_EQ(Agreed("SELECT rolle FROM host WHERE name = 'web-03' AND geloescht_am IS NULL"),
            "anna");
  EXPECT_EQ(Agreed("SELECT rolle FROM host WHERE name = 'web-03b' AND geloescht_am IS NULL"),
            "ben");
}

// A push refused because a teammate pushed between the pull and the push:
// abgleich pulls, imports and pushes again.
TEST_F(Team, ARefusedPushIsTriedAgain) {
  Admin &anna = admins_[0], &ben = admins_[1], &cem = admins_[2];
  Abgleich(cem);
  Abgleich(anna);
  // cem's work, committed but not pushed, goes out from within ben's first
  // push, just before it.
  Must(cem, {"host", "add", "cem-01", "amd64", "debian12"});
  WriteFile(cem.clone + "/fleet.json", Must(cem, {"export"}));
  Git(cem.clone, {"commit", "--quiet", "-m", "cem", "fleet.json"});
  const std::string hook = ben.clone + "/.git/hooks/pre-push";
  WriteFile(hook,
            "#!/bin/sh\n"
            "[ -e \"$0.done\" ] && exit 0\n"
            "touch \"$0.done\"\n"
            "unset $(git rev-parse --local-env-vars)\n"
            "git -C '" +
                cem.clone + "' push --quiet origin main\n");
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  Must(ben, {"host", "add", "ben-01", "amd64", "debian12"});
  CliResult r = Korvane(ben, {"abgleich", "fleet.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(hook + ".done"));
  EXPECT_NE(r.out.find("herein: host cem-01 (neu)"), std::string::npos) << r.out;
  EXPECT_EQ(Value(ben, "SELECT count(*) FROM host WHERE name IN ('ben-01','cem-01')"), "2");
  Abgleich(anna);
  EXPECT_EQ(Value(anna, "SELECT count(*) FROM host WHERE name IN ('ben-01','cem-01')"), "2");
}

// Whether a writer could take the store's write lock within 50 ms.
bool Writable(const std::string& store) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 50);
  const int began = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return began == SQLITE_OK;
}

// From the first export to the last import no other writer gets in: while
// abgleich waits in its push (a pre-push hook holds it there), the store's
// write lock is taken; afterwards it is free.
TEST_F(Team, HoldsTheWriteLockThroughTheCycle) {
  Admin& anna = admins_[0];
  Abgleich(anna);
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  const std::string hook = anna.clone + "/.git/hooks/pre-push";
  WriteFile(hook, "#!/bin/sh\ntouch '" + dir_ / "in-push" + "'\nn=0\nwhile [ ! -e '" + dir_ / "go" +
                      "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n");
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  EnvChanges env = env_;
  env.emplace_back("KORVANE_DB", anna.store);
  ChildProcess cycle(
      {.args = {"abgleich", "fleet.json"}, .cwd = anna.clone, .env = env, .capture_output = false});
  ASSERT_TRUE(cycle.started());
  for (int i = 0; i < 400 && !FileExists(dir_ / "in-push"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(FileExists(dir_ / "in-push")) << cycle.err();
  EXPECT_FALSE(Writable(anna.store));
  WriteFile(dir_ / "go", "");
  EXPECT_EQ(cycle.Wait(), 0) << cycle.err();
  EXPECT_TRUE(Writable(anna.store));
}

// A teammate who pushes before every push of ours: after five tries a
// clear message; the store keeps what it imported.
TEST_F(Team, PushesRefusedFiveTimesEndWithAMessage) {
  Admin &anna = admins_[0], &cem = admins_[2];
  const std::string hook = anna.clone + "/.git/hooks/pre-push";
  WriteFile(hook,
            "#!/bin/sh\n"
            "unset $(git rev-parse --local-env-vars)\n"
            "echo x >> '" +
                dir_ / "pushes" +
                "'\n"
                "git -C '" +
                cem.clone +
                "' pull -q --no-rebase --no-edit &&\n"
                "git -C '" +
                cem.clone +
                "' commit -q --allow-empty -m meanwhile &&\n"
                "git -C '" +
                cem.clone + "' push -q origin main\n");
  std::filesystem::permissions(hook, std::filesystem::perms::owner_all);
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  CliResult r = Korvane(anna, {"abgleich", "fleet.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "fehler: fleet.json: git push 5-mal abgelehnt, weil andere gleichzeitig pushen; "
            "spaeter erneut: korvane abgleich fleet.json\n");
  EXPECT_EQ(ReadFile(dir_ / "pushes"), "x\nx\nx\nx\nx\n");
  EXPECT_EQ(Value(anna, "SELECT count(*) FROM host WHERE name = 'web-01'"), "1");
  // Once the teammate stops, the next cycle goes through.
  std::filesystem::remove(hook);
  Abgleich(anna);
  EXPECT_EQ(Git(anna.clone, {"rev-list", "--count", "@{u}..HEAD"}), "0\n");
}

// A tree abgleich cannot work in: refused, nothing changed, nothing committed.
struct TreeCase {
  const char* what;
  std::string setup;  // shell commands run in the clone first
  std::string err;    // the start of the message after "fehler: "
};

class TreeRefusal : public Team, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(TreeRefusal, ChangesNothing) {
  Admin& anna = admins_[0];
  CliResult setup =
      RunKorvane({"-c", GetParam().setup}, {.cwd = anna.clone, .env = env_, .program = "/bin/sh"});
  ASSERT_EQ(setup.status, 0) << setup.err;
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  const bool tree = std::filesystem::exists(anna.clone + "/.git");
  const std::string head = tree ? Git(anna.clone, {"rev-parse", "HEAD"}) : "";
  const std::string store = Must(anna, {"export"});
  const std::string file =
      FileExists(anna.clone + "/fleet.json") ? ReadFile(anna.clone + "/fleet.json") : std::string();
  CliResult r = Korvane(anna, {"abgleich", "fleet.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("fehler: " + GetParam().err)) << r.err;
  if (tree) {
    EXPECT_EQ(Git(anna.clone, {"rev-parse", "HEAD"}), head);
  }
  EXPECT_EQ(Must(anna, {"export"}), store);
  if (FileExists(anna.clone + "/fleet.json")) {
    EXPECT_EQ(ReadFile(anna.clone + "/fleet.json"), file);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeRefusal,
    ::testing::Values(
        TreeCase{"file not tracked", "git rm -q --cached fleet.json && git commit -qm x",
                 "fleet.json: nicht in git (git add fleet.json && git commit)"},
        TreeCase{"no merge attribute", "git rm -q .gitattributes && git commit -qm x",
                 "fleet.json: .gitattributes gibt der Datei nicht merge=korvane"},
        TreeCase{"an uncommitted change", "echo ' ' >> fleet.json",
                 "fleet.json: hat nicht committete Aenderungen"},
        TreeCase{"outside a work tree", "rm -rf .git", "fleet.json: kein git-Arbeitsbaum"},
        TreeCase{"no such file", "git rm -q fleet.json && git commit -qm x",
                 "fleet.json: oeffnen: No such file or directory"}),
    NameFromWhat());

// Neither a file nor "abgleichDatei": a usage error; the key names the file.
TEST_F(Team, TheFileComesFromTheConfiguration) {
  Admin& anna = admins_[0];
  CliResult none = Korvane(anna, {"abgleich"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "fehler: abgleich: keine Datei (korvane abgleich <datei>, oder \"abgleichDatei\" in "
            "config.json)\n");
  WriteFile(anna.clone + "/config.json", "{\"abgleichDatei\": \"fleet.json\"}");
  Git(anna.clone, {"add", "config.json"});
  Git(anna.clone, {"commit", "-qm", "config"});
  Must(anna, {"host", "add", "web-01", "amd64", "debian12"});
  CliResult r = Korvane(anna, {"abgleich"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("hinaus: host web-01 (neu)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace korvane::test
