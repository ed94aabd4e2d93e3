// Matching the keys of a JSON object against the fields a reader knows:
// exactly, or equal but for letter case under simple Unicode case folding;
// and, for a key that names no field, the field it was most likely meant
// to name (the "meinten Sie" hint). Each bad byte of a key counts as one
// character. Pure functions, thread-safe.
#pragma once
#include <span>
#include <string_view>

namespace korvane {

// Keys equal but for letter case (simple Unicode case folding).
bool EqualFoldKey(std::string_view a, std::string_view b);

// Index of the field that key names: an exact match first, else one that
// differs only in letter case; -1 when none does.
int MatchKey(std::string_view key, std::span<const std::string_view> fields);

// Index of the field that key, which names none, was most likely meant to
// name: the one nearest to it within two edits (Levenshtein distance over
// characters, letters equal but for case counting as equal), of equally
// near ones the first; -1 when none is that near.
int NearKey(std::string_view key, std::span<const std::string_view> fields);

}  // namespace korvane
