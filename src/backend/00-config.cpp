// Reads config.json with a SAX reader of ours: keys matched exactly, else
// ignoring letter case; the last duplicate wins; null changes nothing.
#include "backend/00-config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "json_read.h"

namespace korvane {

// Fills a configuration record from JSON text, lets the environment value override the store path,
// and gives defaults to what is still empty. LadeConfig does this for the process-wide record
// through LoadConfigInto, which also takes a record of the caller's. ParseConfig runs RapidJSON
// over the text, and the callbacks of ConfigHandler share state_ and field_ to know where the next
// value belongs. Type errors are recorded during the parse and collected at its end by Fault.
Config config;

namespace {

constexpr std::array<std::string_view, 5> kKeys = {"dbPfad", "hostName", "verkaeufer",
                                                  "syncPeers", "webAddr"};
// Indexes into kKeys: "webAddr" is matched as 4, which is kWebAddr, so both lists must change
// together.
enum Field { kDbPfad, kHostName, kVerkaeufer, kSyncPeers, kWebAddr };

class ConfigHandler : public SaxRecordReader,
                      public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ConfigHandler> {
 public:
  explicit ConfigHandler(Config& out) : out_(out) {}

  bool Null() { return Scalar(kJsonNull, nullptr); }
  bool Bool(bool) { return Scalar(kJsonBool, nullptr); }
  // RapidJSON picks the callback by the number's size and sign; no field takes a number, so they
  // all report the same kind.
  bool Int(int) { return Scalar(kJsonNumber, nullptr); }
  bool Uint(unsigned) { return Scalar(kJsonNumber, nullptr); }
  bool Int64(int64_t) { return Scalar(kJsonNumber, nullptr); }
  bool Uint64(uint64_t) { return Scalar(kJsonNumber, nullptr); }
  bool Double(double) { return Scalar(kJsonNumber, nullptr); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    std::string_view text(s, n);
    return Scalar(kJsonString, &text);
  }
  // When EnterContainer gives false, Open does not run and the false makes RapidJSON stop parsing.
  bool StartObject() { return EnterContainer() && Open(kJsonObject); }
  bool StartArray() { return EnterContainer() && Open(kJsonArray); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (failed()) return true;
    if (skipping()) return SkipEvent(0), true;
    field_ = MatchKey(std::string_view(s, n), kKeys);
    // An unknown key also moves on to kExpectValue; the skip branches of Scalar and Close set
    // kInObject again once its value has ended.
    if (field_ < 0) BeginSkip();
    state_ = kExpectValue;
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return LeaveContainer(), Close(); }
  bool EndArray(rapidjson::SizeType) { return LeaveContainer(), Close(); }

 private:
  enum State { kTop, kInObject, kExpectValue, kInPeers, kDone };

  std::string Where() const {
    return std::string("config: \"") + std::string(kKeys[static_cast<size_t>(field_)]) + "\"";
  }

  // text is null for all kinds but kJsonString, so it may be dereferenced only after the kind is
  // checked.
  bool Scalar(std::string_view kind, const std::string_view* text) {
    // After a recorded error the state stays put, yet the event returns true: false would make
    // RapidJSON end with a termination error of its own.
    if (failed()) return true;
    if (skipping()) {
      if (SkipEvent(0)) state_ = kInObject;
      return true;
    }
    switch (state_) {
      case kTop:
        if (kind != kJsonNull) TypeError("config", kJsonObject, kind);
        state_ = kDone;
        return true;
      case kExpectValue:
        state_ = kInObject;
        if (kind == kJsonNull) {
          if (field_ == kSyncPeers) out_.SyncPeers.clear();
          return true;
        }
        if (field_ == kSyncPeers) return TypeError(Where(), kJsonArray, kind), true;
        if (kind != kJsonString) return TypeError(Where(), kJsonString, kind), true;
        TextField() = *text;
        return true;
      case kInPeers:
        if (kind == kJsonNull) out_.SyncPeers.emplace_back();
        else if (kind == kJsonString) out_.SyncPeers.emplace_back(*text);
        else TypeError(Where(), kJsonString, kind);
        return true;
      default:
        return true;
    }
  }

  bool Open(std::string_view kind) {
    if (failed()) return true;
    // The argument is the change in nesting depth. An unknown key with the value [1,[2]] gives +1,
    // 0, +1, 0, -1, -1, and only the last step ends the skip.
    if (skipping()) return SkipEvent(+1), true;
    if (state_ == kTop && kind == kJsonObject) {
      state_ = kInObject;
    } else if (state_ == kTop) {
      TypeError("config", kJsonObject, kind);
    } else if (state_ == kExpectValue && field_ == kSyncPeers && kind == kJsonArray) {
      out_.SyncPeers.clear();
      state_ = kInPeers;
    } else if (state_ == kExpectValue) {
      TypeError(Where(), field_ == kSyncPeers ? kJsonArray : kJsonString, kind);
    } else {  // a container inside syncPeers
      TypeError(Where(), kJsonString, kind);
    }
    return true;
  }

  bool Close() {
    if (failed()) return true;
    if (skipping()) {
      if (SkipEvent(-1)) state_ = kInObject;
      return true;
    }
    // {"syncPeers":["a"]} passes through kTop, kInObject, kExpectValue, kInPeers, back to
    // kInObject at the array's end, and kDone at the object's.
    state_ = state_ == kInPeers ? kInObject : kDone;
    return true;
  }

  std::string& TextField() {
    switch (field_) {
      case kDbPfad: return out_.DBPfad;
      case kHostName: return out_.HostName;
      case kVerkaeufer: return out_.Verkaeufer;
      // Only kWebAddr is left here, since Scalar turns kSyncPeers away before asking for a text
      // field.
      default: return out_.WebAddr;
    }
  }

  Config& out_;
  State state_ = kTop;
  int field_ = -1;
};

}  // namespace

Status ParseConfig(std::string_view text, Config& out) {
  // Starting from a copy keeps the values of keys that the text does not name, and a fault halfway
  // leaves out untouched.
  Config parsed = out;
  ConfigHandler handler(parsed);
  rapidjson::ParseResult result = ParseWholeText(text, handler);
  if (auto fault = handler.Fault(result)) return Status::Error(*fault);
  out = std::move(parsed);
  return Status();
}

namespace {

// The file's text; nullopt when it does not exist.
Result<std::optional<std::string>> ReadConfigFile(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as no configuration; one that exists but cannot be opened is an
    // error.
    if (errno == ENOENT) return std::optional<std::string>();
    return Fail(file + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read before data arrives is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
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

Status LoadConfigInto(Config& out, std::string_view path, const char* env_db) {
  auto text = ReadConfigFile(std::string(path));
  if (!text) return text.error();
  if (*text) {
    Status st = ParseConfig(**text, out);
    // On this return neither the environment value nor the defaults have been applied; out keeps
    // what it came with.
    if (!st.ok()) return st;
  }
  if (env_db != nullptr && *env_db != '\0') out.DBPfad = env_db;
  // Values that out held before the call count too, so a record that already names a store keeps
  // it when the file and the environment give none.
  if (out.DBPfad.empty()) out.DBPfad = kDefaultDbPath;
  if (out.WebAddr.empty()) out.WebAddr = kDefaultWebAddr;
  return Status();
}

Status LadeConfig(std::string_view path) {
  return LoadConfigInto(config, path, std::getenv("KORVANE_DB"));
}

}  // namespace korvane
