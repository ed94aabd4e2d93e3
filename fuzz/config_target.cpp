// Fuzzes the config.json reader: any bytes give success or an error, and a
// failed read leaves the record as it was.
#include "app/config.h"
#include "targets.h"

namespace korvane::fuzz {

int FuzzConfig(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  app::Config config;
  config.db_pfad = "unverändert";
  Status st = app::ParseConfig(text, config);
  if (!st.ok()) {
    Require(config.db_pfad == "unverändert", "a failed read changed the record");
    Require(!st.message().empty(), "an error without a message");
  }
  return 0;
}

}  // namespace korvane::fuzz
