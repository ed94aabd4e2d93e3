// The identity of a store file and its log, read by stat(2).
#include "store/file_identity.h"

#include <sys/stat.h>

#include <string>

namespace korvane::store {

namespace {

bool Stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

long long Nanoseconds(const timespec& t) {
  // The cast widens tv_sec before the multiplication, so the product is computed in long long: 2 s
  // and 5 ns give 2000000005.
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

FileIdentity IdentifyOpenFile(int fd) {
  struct stat st {};
  FileIdentity identity;
  // On failure the defaults go back with exists false, so two failed looks compare equal.
  if (::fstat(fd, &st) != 0) return identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.mtime_ns = Nanoseconds(st.st_mtim);
  return identity;
}

FileIdentity IdentifyFile(std::string_view path) {
  const std::string file(path);
  struct stat st {};
  FileIdentity identity;
  if (!Stat(file, st)) return identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.mtime_ns = Nanoseconds(st.st_mtim);
  // Reuses st, so the store file's fields must be copied out before this call. Without a log the
  // wal fields stay zero; has_wal still tells an empty log from none.
  if (Stat(file + "-wal", st)) {
    identity.has_wal = true;
    identity.wal_size = st.st_size;
    identity.wal_mtime_ns = Nanoseconds(st.st_mtim);
  }
  return identity;
}

}  // namespace korvane::store
