// The replicated tables whose live rows must differ in some columns (the
// store's partial unique indexes on host names and on secret references),
// and what an import says when a dump would leave two live rows of one key.
// Constant data and pure functions, thread-safe.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace korvane::replication {

struct LiveKey {
  std::string_view table;
  // The live row of the table, other than the id bound to ?1, whose key
  // equals the values bound from ?2 on: its id, then the key as words for
  // the message (the name, or "<dienst>/<name>" and the host's name).
  std::string_view other_live_row;
  // The key's columns, in binding order.
  std::span<const std::string_view> columns;
  // The command word whose "rm" retires a row of the table.
  std::string_view command;
};

// The live key of a catalogue table; nullptr for a table without one.
const LiveKey* FindLiveKey(std::string_view table);

// One of the two rows a conflict names, and where it lives ("hier",
// "eingehend", a file's path).
struct ConflictRow {
  std::string_view id;
  std::string_view place;
};

// The message of a merge that would leave two live rows of one key:
// `"web-03" ist zweimal lebend: <first id12> (<place>) und <second id12>
// (<place>); einen stilllegen (korvane host rm ...) und erneut
// synchronisieren`. `what` and `host` are the words of the key (host empty
// when the key has none). With git_file, the file a git merge driver
// merges, the message ends in the steps that resolve the conflict in git
// instead: `zum Loesen den eigenen stilllegen (korvane host rm ...), dann
// git show MERGE_HEAD:<file> | korvane import, korvane export > <file>,
// git add <file>, git commit --no-edit`.
std::string LiveConflictMessage(const LiveKey& key, std::string_view what, std::string_view host,
                                ConflictRow first, ConflictRow second,
                                std::string_view git_file = {});

}  // namespace korvane::replication
