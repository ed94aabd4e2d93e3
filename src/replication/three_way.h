// The field-by-field part of a merge that knows the two sides' common
// ancestor: a row that both sides changed since the ancestor is combined
// column by column, so that one side's change of one field does not throw
// away the other side's change of another. Runs on the caller's thread;
// memory that runs out throws std::bad_alloc (replication/dump_rows.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "replication/dump_reader.h"

namespace korvane::replication {

// How the notes name the two sides ("unsere: fleet.json").
struct ThreeWaySides {
  std::string_view ours;
  std::string_view theirs;
};

struct ThreeWayResult {
  // "hinweis: ..." lines, in catalogue order and then id order: each field
  // that both sides changed to different values (the value kept and the
  // one dropped, each with its side), and each row that one side retired
  // while the other edited it.
  std::vector<std::string> notes;
  int64_t combined = 0;  // rows that now differ from both sides' copies
};

// Rewrites theirs so that importing ours and then theirs into a store that
// holds neither gives the merge against base. For each id that base, ours
// and theirs all hold, with ours and theirs differing: every column but id
// and geaendert_am takes the value of the side that changed it against
// base (either, when both changed it alike); one that both changed to
// different values takes the value of the copy the import keeps (the later
// change time, then the tie rule of replication/tie_rule.h), and the other
// is noted. When the result is not that copy, theirs gets the combined row
// with a change time one second past the later of the two (at most
// 9999-12-31 23:59:59), which the import takes over both. Rows in which a
// change time is no store time are left to the import's rule. A table
// that base lacks is left as it is, so an empty base changes nothing.
ThreeWayResult CombineRows(const Dump& base, const Dump& ours, Dump& theirs,
                           const ThreeWaySides& sides);

// No more notes than this are written; a line of how many more follows.
inline constexpr size_t kShownNotes = 20;

// Writes the first kShownNotes notes, each with a newline, then
// "hinweis: <n> weitere Hinweise" when there are more. Write faults are
// ignored: a lost note changes nothing in the merge.
void WriteNotes(std::span<const std::string> notes, OutStream& err);

}  // namespace korvane::replication
