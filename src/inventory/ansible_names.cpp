// The checks of variable and group names; see ansible_names.h.
#include "inventory/ansible_names.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <string>

#include "base/quote.h"
#include "base/utf8.h"

namespace korvane::inventory {

namespace {

// Python's keywords (keyword.kwlist of Python 3), which Ansible refuses as
// variable names.
constexpr std::array<std::string_view, 35> kPythonKeywords = {
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// Compared exactly, case included, so "All" is no match.
constexpr std::string_view kAnsibleGroups[] = {"all", "ungrouped"};

bool AsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool AsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Both checks build their refusals here, so the message form stays the same for variables and
// groups.
Status Refuse(std::string_view what, std::string_view name, std::string_view reason) {
  std::string message(what);
  message += ' ';
  message += Quote(name);
  message += " ungueltig: ";
  message += reason;
  return Status::Error(std::move(message));
}

// The character is passed as its bytes from the name, so a multi-byte one is quoted whole.
std::string BadCharacter(std::string_view character, std::string_view allowed) {
  return "Zeichen " + Quote(character) + " nicht erlaubt (" + std::string(allowed) + ")";
}

// Letters and digits of every script, as Python's \w takes them with "_".
bool WordRune(char32_t rune) {
  // The underscore is punctuation in Unicode, so no category below would let it through.
  if (rune == U'_') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(rune))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

// Narrower than WordRune, which also takes letter numbers and other numbers: a superscript two
// counts as a word character but not as a digit a name may not start with.
bool DecimalDigit(char32_t rune) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(rune)) == UTF8PROC_CATEGORY_ND;
}

}  // namespace

Status CheckAnsibleVariableName(std::string_view name) {
  constexpr std::string_view kWhat = "schluessel";
  constexpr std::string_view kAllowed = "nur A-Z, a-z, 0-9 und _";
  if (name.empty()) return Refuse(kWhat, name, "leer");
  for (size_t i = 0; i < name.size();) {
    const DecodedRune rune = DecodeRune(name, i);
    const char c = name[i];
    // The size test refuses multi-byte characters, of which c is only the first byte; an invalid
    // single byte fails the ASCII tests instead. The refusal names the first bad character.
    if (rune.size != 1 || !(AsciiLetter(c) || AsciiDigit(c) || c == '_')) {
      return Refuse(kWhat, name, BadCharacter(name.substr(i, rune.size), kAllowed));
    }
    i += rune.size;
  }
  // The empty name was refused above, so name[0] exists. This runs after the loop, so "1-a" is
  // refused for its hyphen and "1a" for its digit.
  if (AsciiDigit(name[0])) return Refuse(kWhat, name, "beginnt mit einer Ziffer");
  // The comparison is case-sensitive: "True" is refused, "true" is not.
  if (std::ranges::find(kPythonKeywords, name) != kPythonKeywords.end()) {
    return Refuse(kWhat, name, "ein Schluesselwort von Python");
  }
  return Status();
}

Status CheckAnsibleGroupName(std::string_view name) {
  constexpr std::string_view kWhat = "gruppe";
  constexpr std::string_view kAllowed = "nur Buchstaben, Ziffern und _";
  if (name.empty()) return Refuse(kWhat, name, "leer");
  for (size_t i = 0; i < name.size();) {
    const DecodedRune rune = DecodeRune(name, i);
    // Validity is tested first, since the rune of a bad sequence says nothing about the text.
    if (!rune.valid || !WordRune(rune.rune)) {
      return Refuse(kWhat, name, BadCharacter(name.substr(i, rune.size), kAllowed));
    }
    i += rune.size;
  }
  // The loop has shown every rune to be valid, so the first can be decoded again without a test.
  if (DecimalDigit(DecodeRune(name, 0).rune))
    return Refuse(kWhat, name, "beginnt mit einer Ziffer");
  if (std::ranges::find(kAnsibleGroups, name) != std::end(kAnsibleGroups)) {
    return Refuse(kWhat, name, "eine Gruppe, die Ansible selbst bildet");
  }
  // It passes the character rules, so it has to be refused by name; as a group it would collide
  // with that member of the document.
  if (name == "_meta") return Refuse(kWhat, name, "der Teil des Inventars mit den Host-Variablen");
  return Status();
}

}  // namespace korvane::inventory
