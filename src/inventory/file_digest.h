// The SHA-256 of a file's bytes and their number, as a stored item records
// them, computed by OpenSSL's libcrypto while the file is read once. Runs on
// the caller's thread; nothing is shared.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane::inventory {

struct FileDigest {
  std::string sha256;  // 64 lower-case hex digits
  int64_t size = 0;    // bytes
  std::string bytes;   // the file's bytes, only when asked to keep them
};

// Reads the file at path to its end. A file that cannot be opened or read:
// "datei %q: oeffnen: <system message>" (or "lesen: ...").
Result<FileDigest> DigestFile(std::string_view path, bool keep_bytes);

// Whether text is a SHA-256 as recorded: 64 hex digits (either case).
bool IsSha256Hex(std::string_view text);

}  // namespace korvane::inventory
