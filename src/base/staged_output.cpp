// The staging of a whole output: straight to a stream that can take bytes
// back, else through an unnamed temporary file in $TMPDIR (or /tmp).
#include "base/staged_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace korvane {

namespace {

// An unnamed file, gone with its descriptor; -1 when none can be made. A
// file system without unnamed files gets a named one, removed at once.
int OpenSpool() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  std::string name = std::string(dir) + "/korvane-export-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

Status WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(std::string("Zwischendatei schreiben: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

// The length of the part of bytes up to and with its last line end; all of
// it when there is none.
size_t UpToLastLine(std::string_view bytes) {
  const size_t end = bytes.rfind('\n');
  return end == std::string_view::npos ? bytes.size() : end + 1;
}

}  // namespace

StagedOutput::StagedOutput(OutStream& out) : out_(out), mark_(out.Mark()) {
  if (!mark_) spool_ = OpenSpool();
}

StagedOutput::~StagedOutput() {
  if (!finished_ && mark_) (void)out_.TakeBack(*mark_);
  if (spool_ >= 0) ::close(spool_);
}

Status StagedOutput::Deliver(std::string_view bytes) {
  if (mark_) return out_.Write(bytes);
  return WriteAll(spool_, bytes);
}

void StagedOutput::HandOn() {
  // Without a temporary file the text stays in memory until Finish().
  if (!error_.ok() || (!mark_ && spool_ < 0)) return;
  const size_t size = UpToLastLine(buffer_.view());
  error_ = Deliver(buffer_.view().substr(0, size));
  // The rest, a part of a line, moves to the front.
  const size_t rest = buffer_.size() - size;
  std::memmove(buffer_.data(), buffer_.data() + size, rest);
  buffer_.Truncate(rest);
}

Status StagedOutput::CopySpoolToStream() {
  if (::lseek(spool_, 0, SEEK_SET) < 0) {
    return Status::Error(std::string("Zwischendatei lesen: ") + std::strerror(errno));
  }
  // A pipe takes the file's pages from the kernel, with no copy through
  // here; a terminal gets whole lines, below.
  if (std::optional<Status> handed = out_.WriteFileContents(spool_)) return *handed;
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  size_t held = 0;  // bytes at the front of chunk that wait for their line end
  for (;;) {
    const ssize_t n = ::read(spool_, chunk.get() + held, kChunk - held);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(std::string("Zwischendatei lesen: ") + std::strerror(errno));
    }
    const std::string_view bytes(chunk.get(), held + static_cast<size_t>(n));
    const size_t size = n == 0 ? bytes.size() : UpToLastLine(bytes);
    if (size > 0) {
      Status st = out_.Write(bytes.substr(0, size));
      if (!st.ok()) return st;
    }
    if (n == 0) return Status();
    held = bytes.size() - size;
    std::memmove(chunk.get(), chunk.get() + size, held);
  }
}

Status StagedOutput::Finish() {
  if (error_.ok()) {
    if (mark_) {
      error_ = out_.Write(buffer_.view());
    } else if (spool_ < 0) {
      error_ = out_.Write(buffer_.view());
    } else {
      error_ = WriteAll(spool_, buffer_.view());
      buffer_.Release();
      if (error_.ok()) error_ = CopySpoolToStream();
    }
  }
  buffer_.Release();
  // What a pipe has taken cannot come back; a failure to write to a file
  // or memory takes it back in the destructor.
  finished_ = error_.ok();
  return error_;
}

}  // namespace korvane
