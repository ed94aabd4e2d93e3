// "host einlesen": an existing fleet brought in from one source, an
// Ansible inventory (--ansible, through ansible-inventory, or its JSON on
// standard input with "-"), a spreadsheet (--csv, a file or "-") or an ssh
// client configuration (--ssh-config), with --arch, --os, --rolle-aus and
// --probelauf (inventory/fleet.h), written by inventory/fleet_import.h.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::inventory {

// The option words of the command, for its row and the completion.
inline constexpr std::string_view kEinlesenOptions[] = {
    "--ansible", "--csv", "--ssh-config", "--arch", "--os", "--rolle-aus", "--probelauf"};

// c.args: the options. Exactly one source; each option but --probelauf
// takes the word after it. Errors: the usage message for a missing or
// second source, an option without its word, an unknown word; the
// source's own (a file that cannot be read names it).
Status ReadFleet(cli::Context& c);

}  // namespace korvane::inventory
