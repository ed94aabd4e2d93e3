// Reads config.json with a reader of ours: keys matched exactly, else
// ignoring letter case; the last duplicate wins; null changes nothing.
#include "cli/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/json_read.h"
#include "base/key_match.h"

namespace korvane::cli {

namespace {

// Builds a Config in layers: the file's values first, then the environment's database path, then
// the defaults for what is still empty. LoadConfig reads the file and ParseConfig runs its text
// through a ConfigReader, whose callbacks share two pieces of state: the place in the document and
// the key the next value belongs to. OnKey sets both, and the callback for the value stores it by
// that key. The reader fills a copy, which replaces the caller's Config only once the whole text
// has been accepted.
constexpr std::array<std::string_view, 9> kKeys = {"dbPfad",      "hostName",     "verkaeufer",
                                                   "syncPeers",   "webAddr",      "admin",
                                                   "faelligTage", "rotationTage", "abgleichDatei"};
// The enumerators are indexes into kKeys, so both lists must keep the same order: "webAddr" is
// entry 4 and kWebAddr is 4.
enum Field {
  kDbPfad,
  kHostName,
  kVerkaeufer,
  kSyncPeers,
  kWebAddr,
  kAdmin,
  kFaelligTage,
  kRotationTage,
  kAbgleichDatei
};

class ConfigReader : public JsonEventReader<ConfigReader> {
 public:
  explicit ConfigReader(Config& out) : out_(out) {}

  void OnScalar(const JsonScalar& value) {
    switch (state_) {
      case kTop:
        // A root of null is accepted and leaves the Config as it was.
        if (value.kind != JsonKind::kNull)
          TypeError("config", JsonKindName(JsonKind::kObject), value.kind);
        state_ = kDone;
        break;
      case kExpectValue:
        state_ = kInObject;
        if (value.kind == JsonKind::kNull) {
          // Null empties the peer list and, below, a day count, but a text field keeps its earlier
          // value: "admin": "a" followed by "admin": null still gives "a".
          if (field_ == kSyncPeers) out_.sync_peers.clear();
          if (IsDays()) DaysField().reset();
        } else if (field_ == kSyncPeers) {
          TypeError(Where(), JsonKindName(JsonKind::kArray), value.kind);
        } else if (IsDays()) {
          ReadDays(value);
        } else if (value.kind != JsonKind::kString) {
          TypeError(Where(), JsonKindName(JsonKind::kString), value.kind);
        } else {
          TextField() = value.text;
        }
        break;
      case kInPeers:
        // A null peer becomes an empty string, so ["a", null] gives two entries.
        if (value.kind == JsonKind::kNull)
          out_.sync_peers.emplace_back();
        else if (value.kind == JsonKind::kString)
          out_.sync_peers.emplace_back(value.text);
        else
          TypeError(Where(), JsonKindName(JsonKind::kString), value.kind);
        break;
      default: break;
    }
  }

  void OnStart(JsonKind kind) {
    if (state_ == kTop && kind == JsonKind::kObject) {
      state_ = kInObject;
    } else if (state_ == kTop) {
      TypeError("config", JsonKindName(JsonKind::kObject), kind);
    } else if (state_ == kExpectValue && field_ == kSyncPeers && kind == JsonKind::kArray) {
      // Clearing here makes a repeated "syncPeers" replace the earlier list instead of adding to
      // it.
      out_.sync_peers.clear();
      state_ = kInPeers;
    } else if (state_ == kExpectValue) {
      TypeError(Where(),
                IsDays()
                    ? kDaysExpected
                    : JsonKindName(field_ == kSyncPeers ? JsonKind::kArray : JsonKind::kString),
                kind);
    } else {  // a container inside syncPeers
      TypeError(Where(), JsonKindName(JsonKind::kString), kind);
    }
  }

  void OnKey(std::string_view key) {
    field_ = MatchKey(key, kKeys);
    // An unknown key leaves state_ at kInObject, and field_ negative, which Where() could not use
    // as an index.
    if (field_ < 0)
      SkipValue();
    else
      state_ = kExpectValue;
  }

  void OnEnd(JsonKind) { state_ = state_ == kInPeers ? kInObject : kDone; }

 private:
  enum State { kTop, kInObject, kExpectValue, kInPeers, kDone };

  std::string Where() const {
    return std::string("config: \"") + std::string(kKeys[static_cast<size_t>(field_)]) + "\"";
  }

  // The default case stands for kWebAddr, so callers must rule out the peers and the day fields
  // first.
  std::string& TextField() {
    switch (field_) {
      case kDbPfad: return out_.db_pfad;
      case kHostName: return out_.host_name;
      case kVerkaeufer: return out_.verkaeufer;
      case kAdmin: return out_.admin;
      case kAbgleichDatei: return out_.abgleich_datei;
      default: return out_.web_addr;
    }
  }

  static constexpr std::string_view kDaysExpected = "ganze Zahl ab 0";

  bool IsDays() const { return field_ == kFaelligTage || field_ == kRotationTage; }
  // Call only when IsDays() holds: every field but kFaelligTage gets rotation_tage.
  std::optional<int64_t>& DaysField() {
    return field_ == kFaelligTage ? out_.faellig_tage : out_.rotation_tage;
  }

  // A number of days: a whole number from 0 (a day count beyond a million
  // years is refused too, as no date can be that far off).
  void ReadDays(const JsonScalar& value) {
    constexpr int64_t kMostDays = 365LL * 1000000;
    if (value.kind != JsonKind::kNumber) {
      TypeError(Where(), kDaysExpected, value.kind);
    } else if (!value.is_integer || value.integer < 0 || value.integer > kMostDays) {
      // The message shows a whole number out of range as it is, such as -3 or 365000001, and other
      // numbers just as "Zahl".
      TypeError(Where(), kDaysExpected,
                value.is_integer ? std::to_string(value.integer) : std::string("Zahl"));
    } else {
      DaysField() = value.integer;
    }
  }

  Config& out_;
  State state_ = kTop;
  int field_ = -1;
};

// The file's text; nullopt when it does not exist.
Result<std::optional<std::string>> ReadConfigFile(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as absent; one that exists but may not be opened is an error.
    if (errno == ENOENT) return std::optional<std::string>();
    return Fail(file + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has taken no data, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return Fail(file + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(text));
}

}  // namespace

Status ParseConfig(std::string_view text, Config& out) {
  // Starting from out keeps the values of keys the text does not mention.
  Config parsed = out;
  ConfigReader reader(parsed);
  rapidjson::ParseResult result = ParseWholeText(text, reader);
  if (auto fault = reader.Fault(result)) return Status::Error(*fault);
  out = std::move(parsed);
  return Status();
}

Result<Config> LoadConfig(std::string_view path, const char* env_db) {
  Config config;
  auto text = ReadConfigFile(std::string(path));
  if (!text) return Fail(text.error());
  if (*text) {
    Status st = ParseConfig(**text, config);
    if (!st.ok()) return Fail(st);
  }
  // An empty variable counts as unset. A set one beats the file: "a.db" in the file and "b.db"
  // here give "b.db".
  if (env_db != nullptr && *env_db != '\0') config.db_pfad = env_db;
  // The test is for emptiness, so "dbPfad": "" in the file also ends up as the default.
  if (config.db_pfad.empty()) config.db_pfad = kDefaultDbPath;
  if (config.web_addr.empty()) config.web_addr = kDefaultWebAddr;
  return config;
}

}  // namespace korvane::cli
