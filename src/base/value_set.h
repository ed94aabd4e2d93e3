// The fixed sets of allowed words (architectures, statuses, kinds of line
// items): membership by exact byte equality, and a set as the messages that
// refuse a word show it. Pure functions; thread-safe.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Whether word is one of set, byte for byte.
bool IsMember(std::span<const std::string_view> set, std::string_view word);

// The words of set in their order, joined by "|": "amd64|arm64|aarch64".
std::string Choices(std::span<const std::string_view> set);

}  // namespace korvane
