// Positive numbers from the environment.
#include "support/env_number.h"

#include <cstdlib>

namespace korvane::test {

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

}  // namespace korvane::test
