// Fuzzes the config.json reader: any bytes give success or an error, a
// failed read leaves the record as it was, and text after the value, a NUL
// byte included, is never taken for the end of the file.
#include <string>

#include "cli/config.h"
#include "targets.h"

namespace korvane::fuzz {

int FuzzConfig(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  cli::Config config;
  config.db_pfad = "unverändert";
  Status st = cli::ParseConfig(text, config);
  if (!st.ok()) {
    Require(config.db_pfad == "unverändert", "a failed read changed the record");
    Require(!st.message().empty(), "an error without a message");
    return 0;
  }
  std::string followed(text);
  followed += 'x';
  cli::Config again;
  Require(!cli::ParseConfig(followed, again).ok(), "text after the value was accepted");
  return 0;
}

}  // namespace korvane::fuzz
