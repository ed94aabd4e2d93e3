// What tells a store file and its write-ahead log from another or a changed
// one: every commit changes the file or its log, and replacing the store
// changes the file's device or inode. A reader that reads the file as it is
// (the read-only file connection of store/open.h) watches it by this to
// know when to open it anew. Plain values; thread-safe.
#pragma once
#include <string_view>

namespace korvane::store {

struct FileIdentity {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtime_ns = 0;
  bool has_wal = false;  // "<path>-wal" exists
  long long wal_size = 0;
  long long wal_mtime_ns = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path and of its log as they are now.
FileIdentity IdentifyFile(std::string_view path);

// The identity of the file open as fd, which no path may name any more; it
// has no log. Not existing when fd cannot be looked at.
FileIdentity IdentifyOpenFile(int fd);

}  // namespace korvane::store
