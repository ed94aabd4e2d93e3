// The command line of "host einlesen" read into the source and the
// defaults; the source read into a fleet; the fleet imported.
#include "inventory/einlesen.h"

#include <algorithm>

#include "base/file.h"
#include "base/io.h"
#include "inventory/fleet_ansible.h"
#include "inventory/fleet_csv.h"
#include "inventory/fleet_import.h"
#include "inventory/fleet_ssh.h"

namespace korvane::inventory {

namespace {

// Reads the options into a Request, turns the named source into a Fleet and hands that to
// ImportFleet with the defaults. The steps run strictly in this order and stop at the first error,
// so nothing is imported from a command line or source that failed to read. The sources differ
// only up to ReadSource; after it they share the neutral Fleet.
enum class Source { kNone, kAnsible, kCsv, kSsh };

struct Request {
  Source source = Source::kNone;
  std::string path;
  FleetDefaults defaults;
};

std::vector<std::string> SplitCommas(std::string_view text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    // Empty parts are dropped: "web,,db," gives web and db, and an empty text gives no part.
    if (end > pos) parts.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

Result<Request> ReadRequest(const cli::Context& c) {
  Request request;
  const cli::Words words = c.args;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Handled before the check below, because this option takes no value and may be the last word.
    if (word == "--probelauf") {
      request.defaults.probelauf = true;
      continue;
    }
    const bool known = std::ranges::find(kEinlesenOptions, word) != std::end(kEinlesenOptions);
    if (!known || i + 1 >= words.size()) return Fail(c.Usage());
    // Advancing i here keeps the value from being read as an option; it is taken as it stands, so
    // "-" gets through as a path.
    const std::string& value = words[++i];
    Source source = Source::kNone;
    if (word == "--ansible") source = Source::kAnsible;
    if (word == "--csv") source = Source::kCsv;
    if (word == "--ssh-config") source = Source::kSsh;
    if (source != Source::kNone) {
      // Even the same source option given twice is refused, whereas a repeated --arch, --os or
      // --rolle-aus replaces the earlier value.
      if (request.source != Source::kNone) return Fail(c.Usage());
      request.source = source;
      request.path = value;
    } else if (word == "--arch") {
      request.defaults.arch = value;
    } else if (word == "--os") {
      request.defaults.os = value;
    } else {
      // Only --rolle-aus is left here. A word added to kEinlesenOptions needs its own branch
      // above, or its value would end up in this list.
      request.defaults.rolle_aus = SplitCommas(value);
    }
  }
  if (request.source == Source::kNone) return Fail(c.Usage());
  return request;
}

// A file's text, or standard input's for "-".
Result<std::string> ReadText(const cli::Context& c, const std::string& path) {
  if (path == "-") return ReadAll(c.in);
  auto file = InputFile::Open(path);
  if (!file) return Fail(path + ": " + file.error().message());
  auto text = ReadAll(*file);
  if (!text) return Fail(path + ": " + text.error().message());
  return text;
}

Result<Fleet> ReadSource(const cli::Context& c, const Request& request) {
  const std::string source = request.path == "-" ? "stdin" : request.path;
  switch (request.source) {
    case Source::kAnsible: {
      // With "-" the JSON is expected ready-made on standard input; a path goes through
      // ansible-inventory, and its errors get the path in front.
      auto json = request.path == "-" ? ReadAll(c.in) : AnsibleInventoryJson(request.path);
      if (!json)
        return Fail(request.path == "-"
                        ? json.error()
                        : Status::Error(request.path + ": " + json.error().message()));
      return FleetFromAnsibleJson(*json, source);
    }
    case Source::kCsv: {
      auto text = ReadText(c, request.path);
      if (!text) return Fail(text.error());
      return FleetFromCsv(*text, source);
    }
    case Source::kSsh: return FleetFromSshConfig(request.path);
    // ReadRequest has already refused a request without a source; the case completes the switch.
    case Source::kNone: break;
  }
  return Fail(c.Usage());
}

}  // namespace

Status ReadFleet(cli::Context& c) {
  auto request = ReadRequest(c);
  if (!request) return request.error();
  auto fleet = ReadSource(c, *request);
  if (!fleet) return fleet.error();
  return ImportFleet(c.store(), std::move(*fleet), request->defaults, c.out, c.err);
}

}  // namespace korvane::inventory
