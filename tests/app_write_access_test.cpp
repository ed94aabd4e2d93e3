// Writing a store this user may not write, in a folder that others may
// write (a team share): the command is refused with the file's name before
// anything is opened for writing, leaves no file of this user behind, and
// the owner goes on writing; a sync checks the peer as well before either
// file is written. The owner (daemon) and the other user (nobody) are
// switched to by setpriv, which needs root; elsewhere the tests are skipped.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class WriteAccessTest : public CliTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "switching users needs root";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
    ASSERT_EQ(AsOwner({"host", "add", "web-01", "amd64", "debian12"}).status, 0);
    ASSERT_EQ(::chmod(db().c_str(), 0644), 0);
  }
  CliResult As(const char* user, const char* group, const std::vector<std::string>& words,
               const std::string& store = "korvane.db") {
    std::vector<std::string> args = {std::string("--reuid=") + user,
                                     std::string("--regid=") + group, "--clear-groups",
                                     KORVANE_BIN};
    args.insert(args.end(), words.begin(), words.end());
    RunOptions options;
    options.cwd = dir_.path();
    options.program = "/usr/bin/setpriv";
    options.env.push_back({"KORVANE_DB", store});
    return RunKorvane(args, options);
  }
  CliResult AsOwner(const std::vector<std::string>& words) { return As("daemon", "daemon", words); }
  CliResult AsNobody(const std::vector<std::string>& words,
                     const std::string& store = "korvane.db") {
    return As("nobody", "nogroup", words, store);
  }
  // The names of the folder's files that nobody owns.
  std::set<std::string> NobodysFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      if (st.st_uid == kNobody) names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(WriteAccessTest, AWriterWhoMayNotWriteIsRefusedAndLocksNobodyOut) {
  const std::string before = AsOwner({"export"}).out;
  const std::vector<std::string> writes[] = {
      {"host", "add", "db-01", "amd64", "debian12"},
      {"hersteller", "add", "Dell"},
      {"import"},
      {"migrate"},
  };
  for (const std::vector<std::string>& words : writes) {
    SCOPED_TRACE(words[0]);
    ExpectRefused(AsNobody(words), "fehler: korvane.db: keine Schreibrechte fuer die Datei\n");
    EXPECT_EQ(NobodysFiles(), std::set<std::string>());
  }
  EXPECT_EQ(AsOwner({"export"}).out, before);
  CliResult owner = AsOwner({"host", "add", "web-02", "amd64", "debian12"});
  EXPECT_EQ(owner.status, 0) << owner.err;
  // Reading is still open to the other user.
  CliResult hosts = AsNobody({"hosts"});
  EXPECT_EQ(hosts.status, 0) << hosts.err;
  EXPECT_NE(hosts.out.find("web-02"), std::string::npos);
}

// A sync from a store of nobody's own with the owner's store as its peer is
// refused before the inward half is written; so is one with the roles
// swapped, at the opening of the local store.
TEST_F(WriteAccessTest, ASyncChecksBothFilesBeforeWritingEither) {
  ASSERT_EQ(AsNobody({"hersteller", "add", "Dell"}, "mine.db").status, 0);
  const std::string mine = AsNobody({"export"}, "mine.db").out;
  const std::string owners = AsOwner({"export"}).out;
  const std::set<std::string> own_files = NobodysFiles();

  ExpectRefused(AsNobody({"sync", "korvane.db"}, "mine.db"),
                "fehler: peer korvane.db: keine Schreibrechte fuer die Datei\n");
  ExpectRefused(AsNobody({"sync", "mine.db"}, "korvane.db"),
                "fehler: korvane.db: keine Schreibrechte fuer die Datei\n");
  EXPECT_EQ(AsNobody({"export"}, "mine.db").out, mine);
  EXPECT_EQ(AsOwner({"export"}).out, owners);
  EXPECT_EQ(NobodysFiles(), own_files);
  CliResult owner = AsOwner({"host", "add", "web-02", "amd64", "debian12"});
  EXPECT_EQ(owner.status, 0) << owner.err;
}

// A folder this user may not write holds no new store and no new peer: the
// message says so before SQLite is asked.
TEST_F(WriteAccessTest, AFolderThatMayNotBeWrittenIsNamed) {
  ASSERT_EQ(::mkdir((dir_ / "zu").c_str(), 0755), 0);
  const char kFolder[] = ": keine Schreibrechte fuer ihren Ordner, in dem das Log entsteht\n";
  ExpectRefused(AsNobody({"init"}, "zu/neu.db"), std::string("fehler: zu/neu.db") + kFolder);
  ASSERT_EQ(AsNobody({"init"}, "mine.db").status, 0);
  ExpectRefused(AsNobody({"sync", "zu/neu.db"}, "mine.db"),
                std::string("fehler: peer zu/neu.db") + kFolder);
  EXPECT_FALSE(FileExists(dir_ / "zu/neu.db"));
}

}  // namespace
}  // namespace korvane::test
