// Temporary folders made by mkdtemp and removed recursively.
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korvane::test {

// Makes the folder on construction and deletes its tree on destruction; a failed mkdtemp is
// recorded as a test failure, not thrown.
TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  char* made = ::mkdtemp(templ.data());
  if (made == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
  path_ = templ;
}

TempDir::~TempDir() {
  // Takes the error, so a failed removal does not throw here.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace korvane::test
