// Masking control characters on their way to a terminal; text without any
// is passed on without a copy.
#include "base/terminal_stream.h"

#include <string>

#include "base/utf8.h"

namespace korvane {

namespace {

bool IsC1(char32_t c) { return c >= 0x80 && c <= 0x9f; }

}  // namespace

Status TerminalOutStream::Write(std::string_view data) {
  std::string masked;
  size_t kept = 0;  // data before kept is in masked already
  for (size_t pos = 0; pos < data.size();) {
    const auto byte = static_cast<unsigned char>(data[pos]);
    size_t size = 1;
    bool control;
    if (byte < 0x80) {
      control = (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f;
    } else {
      DecodedRune rune = DecodeRune(data, pos);
      size = rune.size;
      control = rune.valid ? IsC1(rune.rune) : IsC1(byte);
    }
    if (control) {
      masked.append(data, kept, pos - kept);
      masked += '?';
      kept = pos + size;
    }
    pos += size;
  }
  if (kept == 0) return out_.Write(data);
  masked.append(data, kept);
  return out_.Write(masked);
}

void AppendValue(std::string& line, std::string_view value, const OutStream& out) {
  const size_t from = line.size();
  line += value;
  if (!out.IsTerminal()) return;
  for (size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\n') line[i] = '?';
  }
}

}  // namespace korvane
