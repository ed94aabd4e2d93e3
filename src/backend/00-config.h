// The configuration record and its loader: config.json in the working
// directory, then KORVANE_DB, then the defaults. Filled once at start-up,
// before anything reads it; not thread-safe while loading.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvane {

struct Config {
  std::string DBPfad;                  // "dbPfad": the store file
  std::string HostName;                // "hostName": accepted, read by nothing
  std::string Verkaeufer;              // "verkaeufer": accepted, read by nothing
  std::vector<std::string> SyncPeers;  // "syncPeers": accepted, read by nothing
  std::string WebAddr;                 // "webAddr": listen address of serve
};

// The process-wide configuration that LadeConfig fills.
extern Config config;

inline constexpr std::string_view kDefaultDbPath = "korvane.db";
inline constexpr std::string_view kDefaultWebAddr = ":8099";

// Fills `config` from the file at path (a missing file is no error), then
// applies KORVANE_DB and the defaults.
Status LadeConfig(std::string_view path);

// The same into a record of the caller's; env_db is KORVANE_DB or null.
Status LoadConfigInto(Config& out, std::string_view path, const char* env_db);

// Decodes the text of a configuration file into out.
Status ParseConfig(std::string_view text, Config& out);

}  // namespace korvane
