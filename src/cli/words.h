// The words of a command line after the command word, and the optional word
// at a position. Plain views over the program's arguments.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace korvane::cli {

// The words after a command word, in order.
using Words = std::span<const std::string>;

// The word at position (0-based) when there are that many words, else empty.
inline std::string_view WordAt(Words words, size_t position) {
  return position < words.size() ? std::string_view(words[position]) : std::string_view();
}

}  // namespace korvane::cli
