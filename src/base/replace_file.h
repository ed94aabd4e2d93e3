// A file replaced whole or not at all: the new contents go to a new file
// beside the old one, reach the disk, and take the old one's place by
// rename, so that a full disk, a failed write or a process killed at any
// moment leaves the old file exactly as it was. One thread at a time per
// path.
#pragma once
#include <string_view>

#include "base/status.h"

namespace korvane {

// Replaces the file at path with text. The new file gets the old one's
// permission bits (0644 less the umask when there is no old file); it is
// flushed to disk before the rename, and the folder after it. On a failure
// the new file is removed and path is untouched: "anlegen: ...",
// "schreiben: ...", "ersetzen: ..." with the system's message. A process
// killed before the rename may leave the new file behind, named
// ".<name>.korvane-<random>" beside path; path itself is never torn.
Status ReplaceFile(std::string_view path, std::string_view text);

}  // namespace korvane
