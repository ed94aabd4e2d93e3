// Booking from the command line: the common case of an operation typed as
// words rather than written as JSON. One operation per host named, all in
// one transaction, each confirmed; checked by the same rules and with the
// same messages as the JSON input (Validate, ResolveVorgangNames). Runs on
// the caller's thread with its handle.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "cli/command.h"
#include "cli/words.h"
#include "journal/vorgang_input.h"

namespace korvane::journal {

// A word that takes the words after it, and what they are.
struct BuchenFlag {
  std::string_view word;
  size_t values;
  std::string_view synopsis;  // of the values, as the refusal names them
};

inline constexpr BuchenFlag kBuchenFlags[] = {
    {"--von", 1, "<artikel>"},     {"--nach", 1, "<artikel>"},
    {"--status", 1, "<status>"},   {"--position", 3, "<art> <status> <inhalt>"},
    {"--verkaeufer", 1, "<name>"}, {"--admin", 1, "<name>"},
    {"--gruppe", 1, "<gruppe>"},
};
inline constexpr std::string_view kBuchenFlagWords[] = {
    "--von", "--nach", "--status", "--position", "--verkaeufer", "--admin", "--gruppe"};

// The words of one booking: the operation as far as the words give it
// (admin empty unless --admin names one), the hosts, in order, each once,
// and the groups (--gruppe), in order, each once.
struct BuchenWords {
  VorgangInput vorgang;
  std::vector<std::string> hosts;
  std::vector<std::string> gruppen;
};

// words: <typ> <dienst> [host]... and the flags of kBuchenFlags, in any
// order after the first two; --position adds a line item each time, the
// others keep their last value. A flag short of its values: "<flag>
// braucht <values' synopsis>"; another word that begins with "--":
// "unbekannte Option %q". REQUIRES: at least two words. A pure function.
Result<BuchenWords> ReadBuchenWords(cli::Words words);

// c.args: as ReadBuchenWords. The admin is --admin's, else config.json's
// "admin", else the name of the user running korvane. An article given
// without a blank is first taken as a version of the operation's service
// ("--nach 3.0.13" with service openssl: "openssl 3.0.13"), else as the
// input takes it. Each group adds its live hosts by name after the hosts
// named (each host once); a group without one: "gruppe %q hat keine
// Hosts". Without a host or group, one operation without a host. Nothing
// is stored when any check or lookup fails: the first host that is not
// live fails with "host %q nicht gefunden".
Status BucheVorgaenge(cli::Context& c);

}  // namespace korvane::journal
