// Growing a buffer with mmap/mremap: the kernel moves page tables, not
// bytes, and huge pages spare a page fault for every 4 KiB written.
#include "base/mapped_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace korvane {

namespace {

// Buffers start small: the import keeps one for each table, most of them
// nearly empty. Huge pages are asked for once a buffer has grown to their
// size: each holds at most one that is partly written.
constexpr size_t kFirst = size_t{64} << 10;
constexpr size_t kHugePagesFrom = size_t{2} << 20;

}  // namespace

MappedBuffer::MappedBuffer(MappedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

MappedBuffer& MappedBuffer::operator=(MappedBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void MappedBuffer::Release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void MappedBuffer::Grow(size_t n) {
  size_t capacity = capacity_ == 0 ? kFirst : capacity_;
  while (capacity - size_ < n) {
    if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
    capacity *= 2;
  }
  void* grown = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  // Only a hint: without huge pages the buffer works all the same.
  if (capacity >= kHugePagesFrom) (void)::madvise(grown, capacity, MADV_HUGEPAGE);
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
}

}  // namespace korvane
