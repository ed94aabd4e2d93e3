/*
 * Checks text for UTF-8, alone or as a range of words, the range ending at its first bad word.
 */
#include "cli/stored_words.h"

#include <string>

#include "base/quote.h"
#include "base/utf8.h"

namespace korvane::cli {

Status CheckStoredText(std::string_view text) {
  if (IsUtf8(text)) return Status();
  return Status::Error("wert " + Quote(text) + " ist kein gueltiges UTF-8");
}

Status CheckStoredWords(Words words, size_t first, size_t last) {
  // Two words with last 6 end at words[1].
  for (size_t i = first; i <= last && i < words.size(); ++i) {
    Status st = CheckStoredText(words[i]);
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane::cli
