// The commands of host variables, group memberships and group variables:
// `host var`, `host gruppe`, `gruppen` and `gruppe var`. Keys and group
// names are checked (inventory/ansible_names.h) before the store is
// touched; all changes of one command are one transaction; listings of a
// store that never held such a row show their "keine" line and create
// nothing.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::inventory {

// c.args: <host> [<schluessel>=<wert>...]. Without assignments the host's
// live variables by key; else sets each (an empty value retires it) and
// prints one line per assignment.
Status HostVariables(cli::Context& c);

// c.args: <host> [+<gruppe>|-<gruppe>...]. Without changes the host's
// groups; else adds (+) and ends (-) memberships, one line per change.
Status HostGroups(cli::Context& c);

// The groups with a live member or variable: name, live member hosts and
// live variables.
Status ListGroups(cli::Context& c);

// c.args: <gruppe> [<schluessel>=<wert>...], as HostVariables for a group.
Status GroupVariables(cli::Context& c);

}  // namespace korvane::inventory
