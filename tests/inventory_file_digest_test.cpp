// The SHA-256 and size of a file as a stored item records them, against the
// test vectors of FIPS 180-2 (one of them longer than one piece read), and
// the hash texts --hash takes.
#include <gtest/gtest.h>

#include <string>

#include "inventory/file_digest.h"
#include "support/case_name.h"
#include "support/cli.h"
#include "support/temp_dir.h"

namespace korvane::inventory {
namespace {

// One file content with the hash it must give, written in lower case as DigestFile returns it.
struct DigestCase {
  const char* what;
  std::string bytes;
  std::string sha256;
};

class FileDigestTest : public ::testing::TestWithParam<DigestCase> {};

// Writes the bytes to a file and digests it twice, without and with keeping the content. Hash and
// size must not depend on that choice.
TEST_P(FileDigestTest, HashSizeAndKeptBytes) {
  const DigestCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir / "datei";
  test::WriteFile(path, c.bytes);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    auto digest = DigestFile(path, keep);
    ASSERT_TRUE(digest) << digest.error().message();
    EXPECT_EQ(digest->sha256, c.sha256);
    EXPECT_EQ(digest->size, static_cast<int64_t>(c.bytes.size()));
    // Without keep the bytes must not come back: for "abc" the comparison is then expected to be
    // false. The empty file is the exception, since nothing kept and nothing read are equal.
    EXPECT_EQ(digest->bytes == c.bytes, keep || c.bytes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, FileDigestTest,
    ::testing::Values(
        DigestCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"abc", "abc",
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"a million a", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    test::NameFromWhat());

TEST(FileDigest, NamesTheFileItCannotRead) {
  test::TempDir dir;
  auto missing = DigestFile(dir / "fehlt", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "datei \"" + (dir / "fehlt") + "\": oeffnen: No such file or directory");
  // A directory can be opened for reading on Linux and fails at the first read, so the message
  // says lesen where the missing file says oeffnen.
  auto folder = DigestFile(dir.path(), false);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "datei \"" + dir.path() + "\": lesen: Is a directory");
}

// A hash text is exactly 64 hex digits in either case. The first two refusals are 63 and 65
// characters long. The last two have the right length, as seven characters are cut for the prefix
// "sha256:", so there it is the characters that must be refused.
TEST(FileDigest, HashTexts) {
  const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_TRUE(IsSha256Hex(hex));
  EXPECT_TRUE(IsSha256Hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
  EXPECT_FALSE(IsSha256Hex(hex.substr(1)));
  EXPECT_FALSE(IsSha256Hex(hex + "0"));
  EXPECT_FALSE(IsSha256Hex("g" + hex.substr(1)));
  EXPECT_FALSE(IsSha256Hex("sha256:" + hex.substr(7)));
}

}  // namespace
}  // namespace korvane::inventory
