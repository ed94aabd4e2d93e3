// Articles: a service in one version ("openssl 3.0.13"), with its kind, its
// manufacturer and supplier (master data named by their names), the kind of
// its licence and the day its licence or support runs out. An article is
// addressed by its service and version, or by the beginning of its id
// (store/artikel_queries.h); no two live articles share an address that a
// command made. Retiring an article retires its stored items with it.
#pragma once
#include "base/status.h"
#include "cli/command.h"
#include "inventory/change.h"

namespace korvane::inventory {

// The fields "artikel set" may change. hersteller and lieferant take a name
// and store its row's id; gueltig_bis a day YYYY-MM-DD.
inline constexpr Field kArtikelFields[] = {
    {"dienst", true},     {"version", true},     {"art", true},          {"hersteller", false},
    {"lieferant", false}, {"lizenz_typ", false}, {"gueltig_bis", false}, {"kommentar", false},
};

// The handlers of "artikel" (inventory/inventory.cpp routes them); c.args
// are the words after the subcommand word, at least the row's min_args of
// them. Where an article is named, two words are its service and version;
// one word alone (with set: followed only by field and value) is the
// beginning of its id.

// c.args: <dienst> <version> <art> [hersteller] [lieferant] [lizenz_typ]
// [gueltig_bis]. Empty service, version or kind: "dienst, version und art
// sind Pflicht"; a version with a blank, a day that is none, a name that
// names no live entry, or an address a live article has: refused, nothing
// stored.
Status AddArtikel(cli::Context& c);
// Live articles by service and version; c.args: listing words
// (cli/listing_words.h).
Status ListArtikel(cli::Context& c);
// c.args: the article, and --json anywhere. Its fields and its live stored
// items, as aligned blocks or one JSON object.
Status ShowArtikel(cli::Context& c);
// c.args: the article, <feld> <wert>; one transaction.
Status ChangeArtikel(cli::Context& c);
// c.args: the article. Marks it and its live stored items deleted, all with
// one change time, in one transaction.
Status RemoveArtikel(cli::Context& c);

}  // namespace korvane::inventory
