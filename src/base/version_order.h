// The order of version texts as Debian orders package versions: an epoch
// ("2:" before the rest, 0 when absent) compared first as a number, then
// the upstream version, then the revision (after the last "-", "0" when
// absent). Upstream and revision are compared as alternating runs of
// non-digits and digits: non-digits character by character, where "~"
// sorts before everything, even the end of the text, and letters before
// all other characters; digits as numbers of any length. So 3.0.2 <
// 3.0.13 < 3.0.13-1, 1.0~rc1 < 1.0 and 1:0.9 > 2.0.
//
// Our own small implementation rather than libapt-pkg's: linking that
// library loads it and a dozen libraries behind it at every start of the
// program, which more than doubled the time of a short command. A test
// compares this order with the library's over many generated versions.
// Texts that are not valid Debian versions still get a total order by the
// same rules. Pure functions; thread-safe.
#pragma once
#include <string_view>

namespace korvane {

// Below zero when a sorts before b, zero when they are equal in this order
// (1.0 and 1.0-0, 01 and 1), above zero when a sorts after b.
int CompareVersions(std::string_view a, std::string_view b);

// A strict weak order for sorting by version.
struct VersionLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareVersions(a, b) < 0;
  }
};

}  // namespace korvane
