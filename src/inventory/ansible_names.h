// The names Ansible takes for variables and groups, checked before a name
// reaches the store, with the reason for a refusal. Pure functions,
// thread-safe.
//
// A variable name is what Ansible's own check takes: an ASCII Python
// identifier (a letter or "_", then letters, digits and "_") that is no
// Python keyword. A group name is what Ansible takes without replacing
// characters: word characters only (letters and digits of any script, and
// "_"), not starting with a digit; "all" and "ungrouped" are Ansible's own
// groups, which every host belongs to, and "_meta" is the member of the
// inventory document that holds the host variables: no names for a group
// here.
#pragma once
#include <string_view>

#include "base/status.h"

namespace korvane::inventory {

// Refusal: `schluessel "<name>" ungueltig: <reason>`.
Status CheckAnsibleVariableName(std::string_view name);

// Refusal: `gruppe "<name>" ungueltig: <reason>`.
Status CheckAnsibleGroupName(std::string_view name);

}  // namespace korvane::inventory
