// Byte-exact JSON output pieces shared by the dump, the web API and the
// listings: string escaping and the text forms of reals. Pure functions,
// thread-safe.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Appends text as a JSON string with its quotes: \" \\ \b \f \n \r \t, other
// control bytes as \u00xx, < > & as \u003c \u003e \u0026, U+2028/U+2029
// escaped, each byte that is not UTF-8 as \ufffd, everything else unchanged.
void AppendJsonString(std::string& out, std::string_view text);

// The most bytes PutJsonString writes for a text of `size` bytes: every
// byte as a six-byte escape, and the quotes.
constexpr size_t JsonStringRoom(size_t size) { return 6 * size + 2; }

// Writes text as AppendJsonString does to `at`, for writers that keep their
// own buffer, and returns the end of what it wrote.
// REQUIRES: at has room for JsonStringRoom(text.size()) bytes.
char* PutJsonString(char* at, std::string_view text);

// A real as a JSON number: shortest round-trip digits, plain when zero or
// 1e-6 <= |x| < 1e21, else exponent form (1e+21, 1.5e-7). Nothing for
// infinities and NaN, which JSON cannot carry.
std::optional<std::string> JsonReal(double value);

// A real as a listing text: shortest round-trip digits, exponent form with at
// least two exponent digits (1e+06, 1.5e-05) when the decimal exponent is
// below -4 or 6 or more, plain otherwise (2.5, 0.0001).
std::string TextReal(double value);

}  // namespace korvane
