// The %q form of a text in messages: double quotes, backslash escapes for
// quotes, backslashes, control and non-printable characters, \xNN for bytes
// that are not UTF-8; printable characters (non-ASCII letters too) unchanged.
#pragma once
#include <string>
#include <string_view>

namespace korvane {

std::string Quote(std::string_view text);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrintable(char32_t rune);

}  // namespace korvane
