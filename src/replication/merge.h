// The merge of two dump files as git runs a merge driver ("%O %A %B %P"):
// the rows of both merged field by field against their common ancestor,
// in a store that lives in memory only, and the result put in place of the
// second file in the export's format. No configuration is read and no store
// file is opened or created. Runs on the caller's thread.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "cli/command.h"

namespace korvane::replication {

// How the messages of a merge name its files and sides.
struct MergeNames {
  // The words for each side in conflicts and in "hinweis:" lines; a side is
  // named "<label>: <name>", the name being the side's own (below) when
  // given, else display_path when given, else the file's path.
  std::string_view ours_label = "unsere";
  std::string_view theirs_label = "ihre";
  // The path the user knows the merged file by (git's %P). When given,
  // messages about a file name it, followed by the side's label in
  // parentheses ("fleet.json (ihre): ..."), never the three files' own
  // (temporary) paths, and a conflict's steps name it.
  std::string_view display_path;
  // Names of the sides that replace display_path in "<label>: <name>" and
  // in messages about that side's file, such as the store's path when ours
  // was exported from a store.
  std::string_view ours_name;
  std::string_view theirs_name;
};

// Merges the dumps in the files ours and theirs against base, their common
// ancestor, and replaces ours with the result. Per row id:
//   - a row on one side only, or equal on both, is taken as it is;
//   - a row that the base lacks (or every row, when base is an empty file,
//     as git gives one when the sides share no ancestor) is decided as
//     `import` decides it: the later change time, then the tie rule
//     (replication/tie_rule.h);
//   - otherwise each column but id and geaendert_am is taken from the side
//     that changed it against the base; a column both changed to different
//     values is taken from the row the import's rule picks, and the other
//     value is reported on err. The combined row carries the picked row's
//     change time when it equals that row, else one second past the later
//     of the two times (never past 9999-12-31 23:59:59), so that every
//     copy takes it on import.
// Two live rows of one key in the result are a conflict, as in an import;
// the message names each row by its side and says how to resolve it with
// git. Errors name the file they concern ("<path>: <message>", or
// "<display_path> (<label>): <message>"); on every failure, and when the
// process is killed at any moment, ours is exactly as before: the result
// is written to a new file beside ours, flushed to disk and renamed over
// ours. On success err gets the "hinweis:" lines (fields both sides changed
// differently, a retirement against an edit; at most 20, then one line of
// how many more) and the warnings of the import about the rows that theirs
// changed.
Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err, const MergeNames& names);
// The same with the default names.
Status MergeFiles(std::string_view base, std::string_view ours, std::string_view theirs,
                  OutStream& err);

// c.args: <basis> <unsere> <ihre> [<pfad>]; the notes and warnings go to
// c.err.
Status CmdMerge(cli::Context& c);

}  // namespace korvane::replication
