// Keys matched to fields exactly or ignoring letter case, and the nearest
// field for the "meinten Sie" hint. The hint's wording in the operation
// input is tested with the booking (journal_input_test.cpp).
#include "base/key_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace korvane {
namespace {

// Runs a key against a list of fields and checks the index that comes back, once for the match
// that ignores letter case and once for the nearest field by edit distance. Both suites share this
// case type, and -1 stands for no field in either. The order of the fields matters, because
// several cases settle which of two candidates wins.
struct KeyCase {
  const char* what;
  std::string key;
  std::vector<std::string_view> fields;
  int index;  // the field found, -1 for none
};

class MatchKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MatchKeyTest, FindsTheField) {
  EXPECT_EQ(MatchKey(GetParam().key, GetParam().fields), GetParam().index);
}

// An exact match wins over an earlier one that differs in case: "name" finds index 1 in {"Name",
// "name"}, while "NAME" matches neither exactly and takes index 0. Key and field may differ in
// byte length and still match, as the long s takes two bytes and "s" one, so lengths in bytes
// cannot rule a field out.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchKeyTest,
    ::testing::Values(KeyCase{"exact", "dienst", {"typ", "dienst"}, 1},
                      KeyCase{"other letter case", "DiEnSt", {"typ", "dienst"}, 1},
                      KeyCase{"exact before an earlier folded one", "name", {"Name", "name"}, 1},
                      KeyCase{"first of two folded ones", "NAME", {"Name", "name"}, 0},
                      KeyCase{"umlaut folded", "M\xc3\x9cLLER", {"m\xc3\xbcller"}, 0},
                      KeyCase{"capital sharp s folded", "gro\xe1\xba\x9e", {"gro\xc3\x9f"}, 0},
                      KeyCase{
                          "long s folds to s, other byte length", "\xc5\xbftatus", {"status"}, 0},
                      KeyCase{"Kelvin sign folds to k",
                              "\xe2\x84\xaa"
                              "ey",
                              {"key"},
                              0},
                      KeyCase{"prefix is no match", "ty", {"typ"}, -1},
                      KeyCase{"longer key is no match", "typen", {"typ"}, -1},
                      KeyCase{"bad byte is no letter", "typ\xff", {"typ"}, -1},
                      KeyCase{"umlaut is not its base letter", "m\xc3\xbcller", {"muller"}, -1},
                      KeyCase{"no fields", "typ", {}, -1}),
    test::NameFromWhat());

class NearKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NearKeyTest, FindsTheNearestField) {
  EXPECT_EQ(NearKey(GetParam().key, GetParam().fields), GetParam().index);
}

// Fields of the operation input, where the hint is given.
const std::vector<std::string_view> kFields = {"typ", "dienst", "admin", "host", "status"};

// Two edits are the limit: "stauts" becomes "status" by two replacements, "adxyz" needs three to
// become "admin". Edits count characters, so the three-byte euro sign against "a" is one edit. Two
// four-byte characters against an empty field are 8 bytes but two edits, which still passes; one
// more character makes three.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearKeyTest,
    ::testing::Values(
        KeyCase{"one letter off", "dienstt", kFields, 1},
        KeyCase{"two edits", "stauts", kFields, 4},
        KeyCase{"three edits too far", "adxyz", kFields, -1},
        KeyCase{"nearest not first", "hast", {"art", "hash"}, 1},
        KeyCase{"equally near the earlier", "ab", {"xb", "ax"}, 0},
        KeyCase{"equally near the earlier, turned", "ab", {"ax", "xb"}, 0},
        KeyCase{"letters of either case equal", "HSOT", kFields, 3},
        KeyCase{"umlaut folded in edits", "ST\xc3\x84TUS", {"st\xc3\xa4tuss"}, 0},
        KeyCase{"characters not bytes", "s\xe2\x82\xac", {"sa"}, 0},
        KeyCase{"bad bytes one character each", "ty\xff\xfe", {"ty"}, 0},
        KeyCase{"longest key the guard lets through", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", {""}, 0},
        KeyCase{"one character more is too far", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80x", {""}, -1},
        KeyCase{"key of a megabyte", std::string(1 << 20, 'h') + "ost", kFields, -1},
        KeyCase{"no fields", "typ", {}, -1}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane
