// Commands that only read, run by a user who may read the store but not
// write it (nobody, through setpriv; the tests need root to switch to it):
// the read-only matrix of file and folder, with and without the owner's
// write-ahead log files, answers as the owner gets them and leaves no file of
// the reader behind; a schema behind the program's is refused with the path;
// and a read-only serve follows the owner's commits and a replaced store.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/cli.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The words that run `korvane words...` as nobody.
std::vector<std::string> AsNobody(const std::vector<std::string>& words) {
  std::vector<std::string> args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                   KORVANE_BIN};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// "name uid" of every entry of the folder.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    entries.insert(entry.path().filename().string() + " " + std::to_string(st.st_uid));
  }
  return entries;
}

// An open connection of the owner's, so that the store's -wal and -shm exist.
class HeldConnection {
 public:
  explicit HeldConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "SELECT count(*) FROM host", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~HeldConnection() { sqlite3_close(db_); }

 private:
  sqlite3* db_ = nullptr;
};

class ReadOnlyStore : public CliTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching to nobody needs root";
    InitStore();
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12", "web"}).status, 0);
    ASSERT_EQ(Run({"secret", "add", "web-01", "postgres", "login", "vault:kv/pg"}).status, 0);
    ASSERT_EQ(Run({"hersteller", "add", "Supermicro"}).status, 0);
    ASSERT_EQ(Run({"vorgang", "add"}, R"({"typ":"update","dienst":"nginx","admin":"jo"})").status,
              0);
    ::chmod(db().c_str(), 0644);
  }
  CliResult RunAsNobody(const std::vector<std::string>& words) {
    RunOptions options;
    options.cwd = dir_.path();
    options.program = "/usr/bin/setpriv";
    return RunKorvane(AsNobody(words), options);
  }
};

struct MatrixCase {
  const char* name;
  mode_t folder_mode;
  bool owner_holds_log;  // the owner's connection is open: -wal and -shm exist
};

// Each reading command, as nobody, prints what it prints for the owner.
TEST_F(ReadOnlyStore, ReadersWorkAndLeaveNothingBehind) {
  const std::string vorgang = SqlValue(db(), "SELECT substr(id, 1, 6) FROM vorgang").value_or("");
  const std::vector<std::vector<std::string>> commands = {
      {"hosts"},
      {"host", "list"},
      {"host", "show", "web-01"},
      {"secret", "list"},
      {"hersteller", "list"},
      {"lieferant", "list"},
      {"verkaeufer", "list"},
      {"vorgang", "list"},
      {"vorgang", "show", vorgang},
      {"export"},
      {"__complete", "3", "host", "show", ""},
      {"hosts", "--json", "rolle=*"},
      {"vorgang", "list", "--alle", "--json"},
      {"ansible", "--list"},
      {"ssh-config"},
  };
  std::vector<CliResult> expected;
  for (const auto& words : commands) expected.push_back(Run(words));
  const MatrixCase cases[] = {
      {"file read-only, folder writable", 0777, false},
      {"file read-only, folder writable, with the log files", 0777, true},
      {"folder read-only", 0755, false},
      {"folder read-only, with the log files", 0755, true},
  };
  for (const MatrixCase& c : cases) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), c.folder_mode), 0);
    std::optional<HeldConnection> held;
    if (c.owner_holds_log) held.emplace(db());
    ASSERT_EQ(FileExists(db() + "-wal"), c.owner_holds_log) << c.name;
    const auto before = Entries(dir_.path());
    for (size_t i = 0; i < commands.size(); ++i) {
      CliResult r = RunAsNobody(commands[i]);
      EXPECT_EQ(r.status, 0) << c.name << ": " << commands[i][0] << ": " << r.err;
      EXPECT_EQ(r.err, "") << c.name << ": " << commands[i][0];
      EXPECT_EQ(r.out, expected[i].out) << c.name << ": " << commands[i][0];
    }
    EXPECT_EQ(Entries(dir_.path()), before) << c.name << ": the reader left files";
  }
  ::chmod(dir_.path().c_str(), 0755);
  // A command that writes is refused before it opens the store.
  CliResult add = RunAsNobody({"hersteller", "add", "X"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err, "fehler: korvane.db: keine Schreibrechte fuer die Datei\n");
}

// A store that would need a migration is refused with its path, and how to
// bring it up to date; nothing is created.
TEST_F(ReadOnlyStore, AnOutdatedSchemaNamesThePathAndTheWayOut) {
  SqlExec(db(), "DELETE FROM _migrations WHERE name = 'schema/0002-geaendert-trigger.sql'");
  ::chmod(dir_.path().c_str(), 0755);
  const auto before = Entries(dir_.path());
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"hosts"}, std::vector<std::string>{"serve", "127.0.0.1:1"}}) {
    CliResult r = RunAsNobody(words);
    EXPECT_EQ(r.status, 1) << words[0];
    EXPECT_EQ(r.err,
              "fehler: korvane.db: 1 Migration(en) ausstehend, die Datei ist hier nicht "
              "beschreibbar: \"korvane migrate\" als ein Benutzer ausfuehren, der sie "
              "schreiben darf\n")
        << words[0];
  }
  EXPECT_EQ(Entries(dir_.path()), before);
}

// The exit statuses that faellig and lager pruefen choose (other than 1)
// reach a reader who may not write the store as they reach the owner. Each
// case changes the store as the owner, then runs the command as both.
TEST_F(ReadOnlyStore, ReadersKeepTheExitStatusTheCommandChose) {
  WriteFile(dir_ / "bekannt.deb", "paket\n");
  WriteFile(dir_ / "fremd.deb", "pakeT\n");
  ASSERT_EQ(Run({"artikel", "add", "openssl", "3.0.13", "paket"}).status, 0);
  ASSERT_EQ(Run({"lager", "add", "openssl", "3.0.13", "datei", "bekannt.deb"}).status, 0);
  ::chmod(dir_.path().c_str(), 0755);
  struct Case {
    const char* name;
    const char* owner_sql;  // run before the command, or nullptr
    std::vector<std::string> words;
    int status;
  };
  const Case cases[] = {
      {"nothing due", nullptr, {"faellig"}, 0},
      {"a rotation due within the window", nullptr, {"faellig", "--rotation", "10"}, 3},
      {"a rotation overdue",
       "UPDATE secret_ref SET erstellt_am = datetime('now', '-200 days')",
       {"faellig"},
       4},
      {"a known file", nullptr, {"lager", "pruefen", "bekannt.deb"}, 0},
      {"a file one byte off", nullptr, {"lager", "pruefen", "fremd.deb"}, 3},
  };
  for (const Case& c : cases) {
    if (c.owner_sql != nullptr) SqlExec(db(), c.owner_sql);
    const CliResult owner = Run(c.words);
    ASSERT_EQ(owner.status, c.status) << c.name << ": " << owner.err;
    const CliResult reader = RunAsNobody(c.words);
    EXPECT_EQ(reader.status, c.status) << c.name << ": " << reader.err;
    EXPECT_EQ(reader.out, owner.out) << c.name;
    EXPECT_EQ(reader.err, owner.err) << c.name;
  }
}

// The owner's connection makes the indexes that software and faellig read;
// a reader whose store lacks them lists the same rows and makes nothing.
TEST_F(ReadOnlyStore, ListingsReadTheSameRowsWithoutTheirIndexes) {
  ASSERT_EQ(Run({"artikel", "add", "openssl", "3.0.13", "paket"}).status, 0);
  const CliResult booked =
      Run({"vorgang", "buchen", "install", "openssl", "web-01", "--nach", "openssl 3.0.13",
           "--status", "erfolg", "--position", "material", "ok", "openssl", "--admin", "jo"});
  ASSERT_EQ(booked.status, 0) << booked.err;
  SqlExec(db(),
          "UPDATE vorgang SET erstellt_am = datetime('now', '-40 days') WHERE typ = 'update'");
  const std::string indexes =
      "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master\n"
      "\tWHERE name IN ('vorgang_installiert_idx', 'vorgang_laufend_idx') ORDER BY name)";
  const std::vector<std::vector<std::string>> commands = {{"software", "--unter", "3.1"},
                                                          {"faellig"}};
  std::vector<CliResult> owner;
  for (const auto& words : commands) owner.push_back(Run(words));
  ASSERT_NE(owner[0].out.find("web-01"), std::string::npos) << owner[0].out;
  ASSERT_NE(owner[1].out.find("laufend"), std::string::npos) << owner[1].out;
  ASSERT_EQ(SqlValue(db(), indexes).value_or(""), "vorgang_installiert_idx vorgang_laufend_idx");
  SqlExec(db(), "DROP INDEX vorgang_installiert_idx; DROP INDEX vorgang_laufend_idx");
  ::chmod(dir_.path().c_str(), 0755);
  for (size_t i = 0; i < commands.size(); ++i) {
    const CliResult reader = RunAsNobody(commands[i]);
    EXPECT_EQ(reader.status, owner[i].status) << commands[i][0] << ": " << reader.err;
    EXPECT_EQ(reader.out, owner[i].out) << commands[i][0];
  }
  EXPECT_EQ(SqlValue(db(), indexes).value_or(""), "");
}

std::string HostsOf(int port) {
  auto res = HttpClient(port).Get("/api/hosts");
  return res ? res->body : "error: " + res.error();
}

// Waits a little for an answer that shows the host: a reader is reopened at
// the next request, which must show the change at once.
bool Shows(int port, const std::string& host) {
  return HostsOf(port).find("\"" + host + "\"") != std::string::npos;
}

// A running serve shows the owner's next commit at the next request, and
// follows the path to a store put in place of the old one; while the path
// names no file it serves the open one. The serve runs as the owner or as
// nobody.
void ExpectServeFollows(const TempDir& dir, bool as_nobody) {
  const std::string db = dir / "korvane.db";
  ::chmod(dir.path().c_str(), 0755);
  const int port = FreeLoopbackPort();
  std::vector<std::string> words = {"serve", "127.0.0.1:" + std::to_string(port)};
  ChildProcess server(ChildOptions{.args = as_nobody ? AsNobody(words) : words,
                                   .cwd = dir.path(),
                                   .program = as_nobody ? "/usr/bin/setpriv" : ""});
  ASSERT_TRUE(WaitListening(server, port)) << server.err();
  EXPECT_TRUE(Shows(port, "web-01"));
  RunOptions owner;
  owner.cwd = dir.path();
  ASSERT_EQ(RunKorvane({"host", "add", "added", "arm64", "debian12"}, owner).status, 0);
  EXPECT_TRUE(Shows(port, "added")) << HostsOf(port);

  // Another store, made beside it, takes its place.
  RunOptions other = owner;
  other.env.push_back({"KORVANE_DB", "new.db"});
  ASSERT_EQ(RunKorvane({"host", "add", "fresh-01", "amd64", "debian12"}, other).status, 0);
  ::chmod((dir / "new.db").c_str(), 0644);
  ASSERT_EQ(::rename(db.c_str(), (dir / "old.db").c_str()), 0);
  // No file at the path: what a thread's reader holds is served, and what
  // none holds yet is read from the file the path named, which the server
  // holds open.
  for (int i = 0; i < 4; ++i) {
    for (const char* path : {"/api/hosts", "/", "/api/vorgaenge", "/api/secrets"}) {
      auto res = HttpClient(port).Get(path);
      ASSERT_TRUE(res) << res.error();
      EXPECT_EQ(res->status, 200) << path << ": " << res->body;
      if (std::string_view(path) == "/api/hosts") {
        EXPECT_NE(res->body.find("\"added\""), std::string::npos) << res->body;
      }
    }
  }
  ASSERT_EQ(::rename((dir / "new.db").c_str(), db.c_str()), 0);
  EXPECT_TRUE(Shows(port, "fresh-01")) << HostsOf(port);
  EXPECT_FALSE(Shows(port, "added"));
  ASSERT_EQ(RunKorvane({"host", "add", "fresh-02", "amd64", "debian12"}, owner).status, 0);
  EXPECT_TRUE(Shows(port, "fresh-02")) << HostsOf(port);
  server.Kill();
  for (const std::string& entry : Entries(dir.path()))
    EXPECT_EQ(entry.find(" " + std::to_string(kNobody)), std::string::npos) << entry;
}

TEST_F(ReadOnlyStore, ServeAsTheOwnerFollowsCommitsAndAReplacedStore) {
  ExpectServeFollows(dir_, false);
}

TEST_F(ReadOnlyStore, ServeAsAReaderFollowsCommitsAndAReplacedStore) {
  ExpectServeFollows(dir_, true);
}

}  // namespace
}  // namespace korvane::test
