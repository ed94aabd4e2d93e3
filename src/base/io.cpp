// File-descriptor and in-memory streams; writes retry until every byte is out.
#include "base/io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

Status FdOutStream::Write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // The process's own outputs are named: a file they go to has the
      // name the shell gave it, which this program never learns.
      std::string message = fd_ == 1   ? "Standardausgabe: "
                            : fd_ == 2 ? "Standardfehlerausgabe: "
                                       : "";
      return Status::Error(message + "schreiben: " + std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

// The counterpart of the base Mark(), which gives no mark. A stream that overrides Mark() to
// return one has to override this as well.
Status OutStream::TakeBack(uint64_t) {
  return Status::Error("geschriebene Ausgabe kann nicht zurueckgenommen werden");
}

std::optional<uint64_t> FdOutStream::Mark() {
  struct stat file {};
  if (::fstat(fd_, &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
  const int flags = ::fcntl(fd_, F_GETFL);
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (flags < 0 || at < 0) return std::nullopt;
  // Appended writes land at the end wherever the offset stands; a file
  // written in its middle would lose the bytes after the mark when cut.
  if ((flags & O_APPEND) == 0 && at != file.st_size) return std::nullopt;
  // The size serves as the mark, not the offset: with O_APPEND the offset may still be 0 while the
  // next byte lands at 500.
  return static_cast<uint64_t>(file.st_size);
}

Status FdOutStream::TakeBack(uint64_t mark) {
  const auto at = static_cast<off_t>(mark);
  // Cutting the file does not move the offset. With a mark of 100 and 40 bytes written since, a
  // later write without O_APPEND would land at 140 and leave a gap of zero bytes.
  if (::ftruncate(fd_, at) != 0 || ::lseek(fd_, at, SEEK_SET) < 0) {
    return Status::Error(std::string("Ausgabe zuruecknehmen: ") + std::strerror(errno));
  }
  return Status();
}

std::optional<Status> FdOutStream::WriteFileContents(int fd) {
  struct stat target {};
  if (::fstat(fd_, &target) != 0 || !S_ISFIFO(target.st_mode)) return std::nullopt;
  constexpr size_t kStep = size_t{1} << 20;
  bool wrote = false;
  for (;;) {
    const ssize_t n = ::splice(fd, nullptr, fd_, nullptr, kStep, SPLICE_F_MOVE | SPLICE_F_MORE);
    if (n == 0) return Status();
    if (n > 0) {
      wrote = true;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {  // a pipe that does not block: wait until it takes more
      pollfd ready{fd_, POLLOUT, 0};
      (void)::poll(&ready, 1, -1);
      continue;
    }
    // A kernel or file system that cannot splice leaves it to the caller.
    if (!wrote && (errno == EINVAL || errno == ENOSYS)) return std::nullopt;
    return Status::Error(std::string("schreiben: ") + std::strerror(errno));
  }
}

Result<size_t> FdInStream::Read(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Fail(std::string("lesen: ") + std::strerror(errno));
  }
}

Result<size_t> StringInStream::Read(char* buffer, size_t capacity) {
  // pos_ never passes the end of text_, so the subtraction cannot wrap. At the end n is 0, which
  // callers read as the end of the stream.
  size_t n = std::min(capacity, text_.size() - pos_);
  std::memcpy(buffer, text_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<std::string> ReadAll(InStream& in) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    auto n = in.Read(buffer, sizeof buffer);
    if (!n) return Fail(n.error());
    // Only a read of 0 bytes ends the loop; a short read just means that more may follow. On an
    // error the text gathered so far is dropped.
    if (*n == 0) return text;
    text.append(buffer, *n);
  }
}

}  // namespace korvane
