// The shell completion's answers, from the tables of the words the entry
// routes (app/commands.h), under the hidden word kCompleteWord:
//   korvane __complete <n> <word>...
// The words are the command line after the program name, as the shell will
// pass them (quoting removed); n >= 1 is the position of the word being
// completed (an empty word where the line is shorter). The first line of the
// answer is "words", followed by the candidates, one per line, or "files",
// for a file name that the shell completes itself. Candidates are not
// filtered by what is typed, except that a word beginning with '-' is
// offered only once the typed word begins with '-'. Hidden words are never
// offered.
//   korvane __complete --list
// prints every word the entry routes but the hidden ones, one line per
// command ("host") and per subcommand ("host add").
// Stored values (names of live rows, services and names of a host's live
// secret references, short ids of live operations) are read from the store
// file that the configuration names only if that file exists: it never
// creates one, applies no migrations and changes no row (closing may fold a
// write-ahead log that a crashed run left into the file, as closing any
// connection does). A store that cannot be read offers nothing, and values
// that hold a line feed are left out (a line could not carry them).
// Errors: malformed arguments (the row's usage message), a lookup that a
// table names but that does not exist, and a failed write; nothing is
// written then.
#pragma once
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::app {

// The hidden command word the completion script calls.
inline constexpr std::string_view kCompleteWord = "__complete";

// The handler of kCompleteWord: c.args are the words after it, the answer
// goes to c.out, the store file is the one c.config names.
Status Complete(cli::Context& c);

}  // namespace korvane::app
