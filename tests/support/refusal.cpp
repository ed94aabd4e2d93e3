// The checks of a refused command.
#include "support/refusal.h"

#include <gtest/gtest.h>

#include "support/store_fill.h"

namespace korvane::test {

// Compares a finished command's result with the expected refusal, and can also compare exports to
// show that the store is unchanged. Failed checks are recorded without stopping the test.
void ExpectRefused(const CliResult& r, const std::string& error) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, error);
}

void ExpectRefusedAndUnchanged(const CliResult& r, const std::string& error, const std::string& cwd,
                               const std::string& export_before) {
  ExpectRefused(r, error);
  EXPECT_EQ(ExportStore(cwd), export_before);
}

}  // namespace korvane::test
