// Test support for commands that must refuse: a refusal ends with status 1,
// prints its error on standard error and nothing else, and leaves the store
// as it was.
#pragma once
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {

// A command line (after "korvane") that must be refused with err, the
// message after "fehler: "; what names the case.
struct RefusalCase {
  const char* what;
  std::vector<std::string> args;
  std::string err;
};

// Status 1, nothing on standard output, exactly error on standard error.
void ExpectRefused(const CliResult& r, const std::string& error);

// ExpectRefused, and the store in cwd still exports as export_before, its
// ExportStore taken before the command ran.
void ExpectRefusedAndUnchanged(const CliResult& r, const std::string& error, const std::string& cwd,
                               const std::string& export_before);

}  // namespace korvane::test
