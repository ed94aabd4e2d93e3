// The version order against libapt-pkg's on many generated versions: the
// same sign for every pair, and for each version against its neighbours in
// the places where the rules meet (tildes at the end, epochs, revisions,
// leading zeros, letters beside other characters).
#include <apt-pkg/debversion.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/version_order.h"

namespace korvane {
namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// A valid Debian version: an optional epoch, an upstream version that
// begins with a digit, an optional revision, from few characters so that
// pairs often share long prefixes.
std::string MakeVersion(std::mt19937& random) {
  auto pick = [&](std::string_view from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };
  auto run = [&](std::string_view from, int most) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, most)(random);
    for (int i = 0; i < length; ++i) text += pick(from);
    return text;
  };
  constexpr std::string_view kUpstream = "0012399.......~~++aAbzZ";
  constexpr std::string_view kRevision = "00129..~~+abu";
  std::string version;
  if (chance(20)) version += std::string(1, pick("0129")) + run("0129", 1) + ":";
  version += pick("0123456789");
  version += run(kUpstream, 8);
  if (chance(30)) version += "-" + std::string(1, pick("0123a")) + run(kUpstream, 2);
  if (chance(40)) version += "-" + std::string(1, pick("0123456789")) + run(kRevision, 4);
  return version;
}

TEST(VersionOrderOracle, AgreesWithLibAptPkg) {
  std::mt19937 random(34);
  std::vector<std::string> versions;
  for (int i = 0; i < 4000; ++i) versions.push_back(MakeVersion(random));
  size_t disagreements = 0;
  for (size_t i = 0; i < versions.size(); ++i) {
    // Each version against the next one and against a few random others.
    for (size_t step : {size_t{1}, size_t{7}, size_t{101}, size_t{997}}) {
      const std::string& a = versions[i];
      const std::string& b = versions[(i + step) % versions.size()];
      const int ours = CompareVersions(a, b);
      const int theirs = Sign(debVS.CmpVersion(a, b));
      if (ours != theirs && ++disagreements <= 20) {
        ADD_FAILURE() << a << " against " << b << ": " << ours << ", libapt-pkg " << theirs;
      }
    }
  }
  EXPECT_EQ(disagreements, 0u);
}

}  // namespace
}  // namespace korvane
