// A library preloaded into korvane (LD_PRELOAD) that makes one write or sync
// of a regular file fail, as a full disk or a broken one would: SQLite's
// writes and syncs of the store, its log and its shared memory, and the
// program's own (an export into a file, a merge's result) all go through
// the C library's write, pwrite, writev, ftruncate, fallocate, fsync and
// fdatasync, which this library takes the place of. Standard error is left
// alone, so that the message can say what failed.
//
// KORVANE_FAULT_AT=n: the n-th such call (counting from 1) fails with
// errno KORVANE_FAULT_ERRNO (a number; ENOSPC when unset); 0 fails none.
// KORVANE_FAULT_COUNT=path: at exit, the number of calls counted is written
// there, so that a run with n = 0 tells how many failure points a command
// has. Only the program named korvane counts; a shell that starts it does
// not.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> calls{0};
long fault_at = 0;
int fault_errno = ENOSPC;
bool active = false;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether this call is the one that fails: counted for regular files only
// (not pipes, terminals or standard error).
bool Fails(int fd) {
  if (!active || fd == STDERR_FILENO) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const long n = ++calls;
  if (n != fault_at) return false;
  errno = fault_errno;
  return true;
}

bool IsKorvane() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  exe[n] = '\0';
  const char* base = std::strrchr(exe, '/');
  return std::strcmp(base ? base + 1 : exe, "korvane") == 0;
}

void WriteCount() {
  const char* path = std::getenv("KORVANE_FAULT_COUNT");
  if (path == nullptr) return;
  active = false;
  if (FILE* file = std::fopen(path, "w")) {
    std::fprintf(file, "%ld\n", calls.load());
    std::fclose(file);
  }
}

__attribute__((constructor)) void Setup() {
  if (!IsKorvane()) return;
  if (const char* at = std::getenv("KORVANE_FAULT_AT")) fault_at = std::atol(at);
  if (const char* code = std::getenv("KORVANE_FAULT_ERRNO")) fault_errno = std::atoi(code);
  active = true;
  std::atexit(WriteCount);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return Fails(fd) ? -1 : next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return Fails(fd) ? -1 : next(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return Fails(fd) ? -1 : next(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static auto next = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return Fails(fd) ? -1 : next(fd, parts, count);
}

int ftruncate(int fd, off_t length) {
  static auto next = Next<int (*)(int, off_t)>("ftruncate");
  return Fails(fd) ? -1 : next(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  static auto next = Next<int (*)(int, off64_t)>("ftruncate64");
  return Fails(fd) ? -1 : next(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  static auto next = Next<int (*)(int, int, off_t, off_t)>("fallocate");
  return Fails(fd) ? -1 : next(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  static auto next = Next<int (*)(int, off_t, off_t)>("posix_fallocate");
  // Returns the error rather than setting errno.
  return Fails(fd) ? errno : next(fd, offset, length);
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  return Fails(fd) ? -1 : next(fd);
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  return Fails(fd) ? -1 : next(fd);
}

}  // extern "C"
