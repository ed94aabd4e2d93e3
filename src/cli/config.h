// The configuration: config.json in the working directory, then KORVANE_DB,
// then the defaults. Loaded once by the entry and handed to the commands
// that need it; a Config is a plain value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane::cli {

struct Config {
  std::string db_pfad;                  // "dbPfad": the store file
  std::string host_name;                // "hostName": accepted, read by nothing
  std::string verkaeufer;               // "verkaeufer": accepted, read by nothing
  std::vector<std::string> sync_peers;  // "syncPeers": accepted, read by nothing
  std::string web_addr;                 // "webAddr": listen address of serve
  std::string admin;                    // "admin": who books, when the command line names no one
  // "faelligTage" and "rotationTage": the windows of "faellig" in days, when
  // the command line gives none; whole numbers from 0.
  std::optional<int64_t> faellig_tage;
  std::optional<int64_t> rotation_tage;
  std::string abgleich_datei;  // "abgleichDatei": the dump file of abgleich
};

inline constexpr std::string_view kDefaultDbPath = "korvane.db";
inline constexpr std::string_view kDefaultWebAddr = ":8099";

// Reads the file at path (a missing file is no error), then applies env_db
// (the value of KORVANE_DB, or null) and the defaults. An unreadable or
// malformed file gives its error and no configuration.
Result<Config> LoadConfig(std::string_view path, const char* env_db);

// Decodes the text of a configuration file into out; on an error out is
// left as it was.
Status ParseConfig(std::string_view text, Config& out);

}  // namespace korvane::cli
