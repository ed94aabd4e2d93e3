// A byte buffer in anonymous memory that grows by remapping: what is in it
// is never copied while it grows. The export writes its text into one, the
// import keeps the rows and texts of a dump in them.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

namespace korvane {

// Bytes written through a cursor. Room(n) makes space for n more bytes and
// returns where they go; Advance then moves the end of the content there.
// Growing may move the buffer: keep offsets, not pointers, across Room().
// Memory is taken as it is written: a buffer holds pages only for the bytes
// in it and the room last asked for. When the memory cannot be had, Room()
// throws std::bad_alloc as operator new does; whoever reads input of any
// size into a buffer catches it and reports an error.
class MappedBuffer {
 public:
  MappedBuffer() = default;
  MappedBuffer(MappedBuffer&& other) noexcept;
  MappedBuffer& operator=(MappedBuffer&& other) noexcept;
  ~MappedBuffer() { Release(); }

  char* Room(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_ + size_;
  }
  // REQUIRES: to lies within the room the last Room() call made.
  void Advance(char* to) { size_ = static_cast<size_t>(to - data_); }
  void Append(std::string_view text) {
    // An empty text may come with a null pointer, and an empty buffer has
    // none: memcpy must see neither.
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // REQUIRES: size <= this->size().
  void Truncate(size_t size) { size_ = size; }
  std::string_view view() const { return {data_, size_}; }
  // Empties the buffer and gives its memory back.
  void Release();

 private:
  void Grow(size_t n);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace korvane
