// Paths that name no store file, given as the store (KORVANE_DB) or as the
// peer of a sync: a device, a pipe, a folder, a missing folder, and for a
// peer the names of SQLite's stores without a file and URIs. Each is refused
// with the path in the message before anything is opened for writing, and
// what the path names stays as it was, a device byte for byte.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

// A loop device over a file of the test's folder, detached at the end; not
// made where losetup fails (not root, no loop devices).
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) {
    RunOptions options;
    options.program = "/usr/sbin/losetup";
    CliResult r = RunKorvane({"-f", "--show", backing}, options);
    if (r.status == 0 && r.out.ends_with("\n")) device_ = r.out.substr(0, r.out.size() - 1);
  }
  ~LoopDevice() {
    if (!device_.empty()) {
      RunOptions options;
      options.program = "/usr/sbin/losetup";
      (void)RunKorvane({"-d", device_}, options);
    }
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& device() const { return device_; }

 private:
  std::string device_;
};

enum class Kind { kFifo, kCharDevice, kLoopDevice, kFolder, kMissingFolder };

struct PathCase {
  const char* what;
  Kind kind;
  const char* error;  // after "<path>: "
};

constexpr char kNotAFile[] = "keine gewoehnliche Datei (ein Geraet, eine Pipe oder ein Socket)";

class StorePathTest : public CliTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override { InitStore(); }

  // Makes what the case's path names; nullopt (the test skipped) where
  // this user cannot make it.
  std::optional<std::string> Make(Kind kind) {
    const std::string path = dir_ / "ziel.db";
    switch (kind) {
      case Kind::kFifo:
        if (::mkfifo(path.c_str(), 0644) != 0) return std::nullopt;
        return path;
      case Kind::kCharDevice:
        // A node of /dev/zero: reads give zeros, writes vanish.
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) return std::nullopt;
        return path;
      case Kind::kLoopDevice:
        WriteFile(backing(), Backing());
        loop_.emplace(backing());
        if (loop_->device().empty()) return std::nullopt;
        return loop_->device();
      case Kind::kFolder:
        if (::mkdir(path.c_str(), 0755) != 0) return std::nullopt;
        return path;
      case Kind::kMissingFolder: return dir_ / "fehlt/ziel.db";
    }
    return std::nullopt;
  }
  std::string backing() const { return dir_ / "platte.img"; }
  // 64 KiB that no SQLite header starts.
  static std::string Backing() {
    std::string bytes;
    for (int i = 0; i < 65536; ++i) bytes += static_cast<char>('a' + i % 23);
    return bytes;
  }
  // What the path names is as it was: the same kind of file, and for the
  // loop device its backing file byte for byte; no log files beside it in
  // the test's folder.
  void ExpectUntouched(Kind kind, const std::string& path) {
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    switch (kind) {
      case Kind::kFifo: EXPECT_TRUE(exists && S_ISFIFO(info.st_mode)); break;
      case Kind::kCharDevice: EXPECT_TRUE(exists && S_ISCHR(info.st_mode)); break;
      case Kind::kLoopDevice:
        EXPECT_TRUE(ReadFile(backing()) == Backing()) << "the device's bytes changed";
        return;  // its folder is /dev, which others use too
      case Kind::kFolder: EXPECT_TRUE(exists && S_ISDIR(info.st_mode)); break;
      case Kind::kMissingFolder: EXPECT_FALSE(FileExists(dir_ / "fehlt")); break;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(FileExists(path + suffix)) << suffix;
    }
  }

  std::optional<LoopDevice> loop_;
};

TEST_P(StorePathTest, IsRefusedAsPeerAndAsStoreAndLeftAsItWas) {
  const PathCase& c = GetParam();
  auto path = Make(c.kind);
  if (!path) GTEST_SKIP() << "cannot make " << c.what << " here";
  ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12"}).status, 0);
  const std::string before = Run({"export"}).out;

  CliResult r = Run({"sync", *path});
  ExpectRefusedAndUnchanged(r, "fehler: peer " + *path + ": " + c.error + "\n", dir_.path(),
                            before);
  ExpectUntouched(c.kind, *path);

  RunOptions options;
  options.cwd = dir_.path();
  options.env.push_back({"KORVANE_DB", *path});
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"host", "add", "db-01", "amd64", "debian12"},
        std::vector<std::string>{"hosts"}}) {
    r = RunKorvane(words, options);
    ExpectRefused(r, "fehler: " + *path + ": " + c.error + "\n");
    ExpectUntouched(c.kind, *path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StorePathTest,
    ::testing::Values(PathCase{"fifo", Kind::kFifo, kNotAFile},
                      PathCase{"char device", Kind::kCharDevice, kNotAFile},
                      PathCase{"loop device", Kind::kLoopDevice, kNotAFile},
                      PathCase{"folder", Kind::kFolder, "ist ein Ordner, keine Speicherdatei"},
                      PathCase{"missing folder", Kind::kMissingFolder, "der Ordner fehlt"}),
    NameFromWhat());

// Names that SQLite takes for a store without a file, or for a URI with
// options of its own, are no peer: the sync is refused, nothing is made.
class PeerNameTest : public CliTest {};

TEST_F(PeerNameTest, NamesOfNoFileAreRefused) {
  InitStore();
  SqlExec(dir_ / "fremd.db", "CREATE TABLE notiz (text);");
  const std::string before = Run({"export"}).out;
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {":memory:", "\":memory:\""},
      {"file:fremd.db", "\"file:fremd.db\""},
      {"file:neu.db?mode=memory", "\"file:neu.db?mode=memory\""},
  };
  for (const auto& [peer, quoted] : cases) {
    CliResult r = Run({"sync", peer});
    ExpectRefusedAndUnchanged(r, "fehler: peer " + quoted + ": kein Pfad einer Datei\n",
                              dir_.path(), before);
  }
  EXPECT_EQ(SqlText(dir_ / "fremd.db", "SELECT name FROM sqlite_master"), "notiz|\n");
  EXPECT_FALSE(FileExists(dir_ / "neu.db"));
}

}  // namespace
}  // namespace korvane::test
