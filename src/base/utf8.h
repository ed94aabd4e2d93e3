// UTF-8 decoding in the strict form: each byte that does not begin a valid,
// shortest-form sequence of a non-surrogate code point counts as one bad byte.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedRune {
  char32_t rune;  // kReplacementChar for a bad byte
  size_t size;    // bytes consumed: 1 to 4; 1 for a bad byte
  bool valid;
};

// Decodes the character that begins at text[pos].
// REQUIRES: pos < text.size().
DecodedRune DecodeRune(std::string_view text, size_t pos);

// Number of characters, each bad byte counting as one.
size_t RuneCount(std::string_view text);

// Appends the UTF-8 form of rune.
void AppendRune(std::string& out, char32_t rune);

// The text with every bad byte replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view text);

// The longest prefix of at most max_bytes bytes that does not split a character.
std::string_view CutAtCharBoundary(std::string_view text, size_t max_bytes);

// The first count characters of text (all of it when it is shorter), each
// bad byte counting as one.
std::string_view FirstChars(std::string_view text, size_t count);

// Whether text is UTF-8 throughout: no bad byte, no surrogate.
bool IsUtf8(std::string_view text);

}  // namespace korvane
