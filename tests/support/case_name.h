// Test support: readable gtest names for the cases of a parameterized
// table, made from each case's description, so that --gtest_filter and
// ctest -R can pick one case and a failure names it. gtest refuses an empty
// or repeated name when it registers the tests, so two cases that describe
// themselves alike stop the test binary at once instead of hiding one.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace korvane::test {

// The description as a gtest name: ASCII letters and digits as they are,
// every run of other bytes one underscore, none at either end.
std::string CaseName(std::string_view what);

// The name generator of INSTANTIATE_TEST_SUITE_P for cases that have a
// `what` member describing them.
struct NameFromWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.what);
  }
};

}  // namespace korvane::test
