// Test support: the knobs of the long-running tests, read from the
// environment so that a developer can ask for more rounds or another seed.
#pragma once

namespace korvane::test {

// The variable's value when it is a positive whole number, else fallback.
int EnvNumber(const char* name, int fallback);

}  // namespace korvane::test
