// The tie rule for equal change times; see tie_rule.h.
#include "replication/tie_rule.h"

#include <bit>
#include <cstdint>

#include "replication/dump_value.h"

namespace korvane::replication {

namespace {

// Decides between two versions of a row with equal change times by their content alone, so two
// stores that compare the same pair from opposite sides settle on the same version. Values are
// compared directly first, and their dump texts are built just where they differ.
bool SameValue(const store::Value& a, const store::Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case store::ValueType::kNull: return true;
    case store::ValueType::kInteger: return a.integer == b.integer;
    // Bit for bit: 0.0 and -0.0 are equal numbers with different texts.
    case store::ValueType::kReal:
      return std::bit_cast<uint64_t>(a.real) == std::bit_cast<uint64_t>(b.real);
    default: return a.text == b.text;
  }
}

}  // namespace

// Both rows must list the same columns in the same order, with deleted_column inside them.
bool IncomingWinsTie(std::span<const store::Value> local, std::span<const store::Value> incoming,
                     size_t deleted_column, std::string& scratch) {
  const bool local_deleted = local[deleted_column].type != store::ValueType::kNull;
  const bool incoming_deleted = incoming[deleted_column].type != store::ValueType::kNull;
  if (local_deleted != incoming_deleted) return incoming_deleted;
  for (size_t c = 0; c < local.size(); ++c) {
    // Equal values have equal texts; only a difference is worth writing out.
    if (SameValue(local[c], incoming[c])) continue;
    scratch.clear();
    AppendDumpValue(scratch, local[c]);
    const size_t split = scratch.size();
    AppendDumpValue(scratch, incoming[c]);
    // The views are taken after both appends, since the second may move the string's buffer.
    const std::string_view local_text(scratch.data(), split);
    const std::string_view incoming_text(scratch.data() + split, scratch.size() - split);
    // Text order, not number order: for 9 against 10 the text "9" is greater, so 9 wins whichever
    // side holds it.
    if (local_text != incoming_text) return incoming_text > local_text;
  }
  // Rows with no difference in their texts keep the local one, which spares a write.
  return false;
}

}  // namespace korvane::replication
