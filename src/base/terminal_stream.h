// An output stream in front of a terminal. Stored values reach listings as
// they are, and a terminal acts on control characters in them: an escape
// sequence in an imported host name could retitle the window, move the
// cursor or hide text. This stream writes each control character as '?',
// as ls does: C0 but tab and line feed, DEL, C1 (U+0080 to U+009F), and the
// bytes 0x80 to 0x9F that are not part of a UTF-8 character, which a
// terminal in an 8-bit mode takes for C1. Tab and line feed stay, since the
// listings' own cells and lines end with them; a line feed inside a value is
// masked where the value joins its line (AppendValue). One character stays
// one character, so aligned columns stay aligned. Used by one thread at a
// time; each write is expected to end at a character boundary, as whole
// lines do.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"

namespace korvane {

class TerminalOutStream : public OutStream {
 public:
  explicit TerminalOutStream(OutStream& out) : out_(out) {}
  // Writes data to the stream underneath, control characters as '?'.
  Status Write(std::string_view data) override;
  bool IsTerminal() const override { return true; }
  Status WriteUnmasked(std::string_view data) override { return out_.Write(data); }

 private:
  OutStream& out_;
};

// Appends a stored value to a line of output for out: on a terminal with
// its line feeds as '?', so that a value cannot pose as lines of a listing
// of its own (the stream masks every other control character); for a pipe
// or a file as it is, so scripts get the exact bytes.
void AppendValue(std::string& line, std::string_view value, const OutStream& out);

}  // namespace korvane
