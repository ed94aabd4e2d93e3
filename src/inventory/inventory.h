// The inventory and the master data as command words: "host", "hosts",
// "secret", the three master-data kinds "hersteller", "lieferant" and
// "verkaeufer", the hosts for other tools, "ansible" and "ssh-config", and
// the software side, "artikel", "lager" and "deploy", as one table (cli/command.h). Each command
// runs on one thread with the handle it is given, writes its result to out and returns the error
// that stopped it. Commands that change or retire a row change only live rows, in one transaction,
// each change with a change time later than the row's previous one.
#pragma once
#include <string_view>

#include "cli/command.h"

namespace korvane::inventory {

// The three master-data kinds; each is also the name of its table.
enum class StammdatenKind { kHersteller, kLieferant, kVerkaeufer };

constexpr std::string_view TableName(StammdatenKind kind) {
  switch (kind) {
    case StammdatenKind::kHersteller: return "hersteller";
    case StammdatenKind::kLieferant: return "lieferant";
    case StammdatenKind::kVerkaeufer: return "verkaeufer";
  }
  return "hersteller";
}

// host list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip] | show <name>
//      | set <name> <feld> <wert> | rm <name>
// hosts: the live hosts, as "host list" prints them.
// Every list (and hosts) takes the listing words of cli/listing_words.h,
// host show "--json".
// ansible --list | --host <name>: the Ansible inventory (inventory/ansible.h).
// ssh-config: the OpenSSH configuration (inventory/ssh_config.h).
// secret list | add <host> <dienst> <name> <speicher> [zweck]
//        | rm <host> <dienst> <name> | rotiert <host> <dienst> <name> [zeit]
//        | set <host> <dienst> <name> <feld> <wert>
// hersteller|lieferant|verkaeufer list | add <name> [kommentar] | rm <name>
//        | set <name> <feld> <wert>
// artikel list | add <dienst> <version> <art> [hersteller] [lieferant]
//         [lizenz_typ] [gueltig_bis] | show <artikel> | set <artikel> <feld> <wert>
//         | rm <artikel>, an article named by <dienst> <version> or <id>
// lager list | add <dienst> <version> <speicher_art> <datei> [verweis]
//       | rm <id> | pruefen <datei> (inventory/lager.h)
// deploy list | add <aktion> [beschreibung] | rm <aktion> | set <aktion> <feld> <wert>
// The completion offers the architectures, the fields of "set", and the
// stored names through the lookups "host", "dienst", "secret", the
// master-data table names, "artikel_dienst", "artikel_version", "lager" and
// "deploy".
cli::CommandTable Commands();

}  // namespace korvane::inventory
