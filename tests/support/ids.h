// Test support: record ids that a test chooses, so that their order and
// their short forms are known. An id is 32 lowercase hex digits; commands
// show its first 12.
#pragma once
#include <string>

namespace korvane::test {

// Id("ab1"): the start, then zeros up to 32 characters.
std::string Id(const std::string& start);
// Id('5'): the digit 32 times; ShortId('5') its short form, the digit 12 times.
std::string Id(char digit);
std::string ShortId(char digit);

// The short id that ends a confirmation line "... (<12 hex digits>)\n";
// empty when the line ends otherwise.
std::string ShortIdOf(const std::string& line);

}  // namespace korvane::test
