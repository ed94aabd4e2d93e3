// The subcommands of "vorgang", one row each, and what the completion
// offers for their arguments: the status words where the journal checks
// them, and the short ids of live operations.
#include "journal/journal.h"

#include "cli/listing_words.h"
#include "journal/booking.h"
#include "journal/buchen.h"
#include "journal/listing.h"
#include "journal/vorgang_change.h"
#include "journal/vorgang_input.h"

namespace korvane::journal {

namespace {

using cli::Command;
using cli::Context;
using cli::Needs;
using cli::Offer;
using cli::OfferStored;
using cli::OfferWords;

// The description of "list" spells out this number as well, so the two must be changed together.
constexpr int kListLimit = 15;

// The words that "list" accepts in any place among its arguments, beside its filters.
constexpr std::string_view kListWords[] = {cli::kJsonWord, cli::kCsvWord, cli::kAllWord,
                                           cli::kRetiredWord, kLongWord};
// In this and the next three arrays an entry's index is the index of the argument it completes. An
// empty entry holds the place of an argument with nothing to offer: without the one in
// kBuchenOffers, the hosts would be offered for the service.
constexpr Offer kVorgangId[] = {OfferStored("vorgang")};
constexpr Offer kVorgangStatus[] = {OfferStored("vorgang"), OfferWords(kValidStatus)};
constexpr Offer kBuchenOffers[] = {OfferWords(kValidTyp), {}, OfferStored("host")};
constexpr Offer kPositionStatus[] = {OfferStored("vorgang"), {}, OfferWords(kValidPosStatus)};

// Each row ties a subcommand word to its handler. min_args is what lets a handler index its words
// unchecked: ReadBuchenWords reads words[0] and words[1] at once, so "buchen" must keep at least
// 2. The lambdas adapt handlers that take other parameters than the context; they capture nothing
// and so can stand in a constant table. Only "list" and "show" state that they need the store just
// to read; a new row that writes must not copy that.
constexpr Command kVorgangWords[] = {
    {.word = "list",
     .synopsis = "[FELD=MUSTER]...",
     .description =
         "die neuesten 15 Vorgaenge auflisten (--alle: alle; seit=, bis=: Tage; --lang: mit Admin)",
     .needs = Needs::kStoreToRead,
     .run = [](Context& c) { return ListVorgaenge(c, kListLimit); },
     .anywhere = kListWords},
    {.word = "show",
     .synopsis = "<id>",
     .description = "einen Vorgang mit seinen Positionen zeigen (id: ein Anfang genuegt)",
     .min_args = 1,
     .needs = Needs::kStoreToRead,
     .run = ShowVorgang,
     .offers = kVorgangId,
     .anywhere = cli::kJsonWords},
    {.word = "add",
     .description = "einen Vorgang buchen, als JSON von stdin",
     .run = [](Context& c) { return AddVorgang(c.store(), c.in, c.out, c.err); }},
    {.word = "status",
     .synopsis = "<id> <status>",
     .description = "den Status eines Vorgangs aendern",
     .min_args = 2,
     .run = ChangeVorgangStatus,
     .offers = kVorgangStatus},
    {.word = "position",
     .synopsis = "<id> <nr> <status>",
     .description = "den Status einer Position aendern",
     .min_args = 3,
     .run = ChangePositionStatus,
     .offers = kPositionStatus},
    {.word = "rm",
     .synopsis = "<id>",
     .description = "einen Vorgang mit seinen Positionen stilllegen",
     .min_args = 1,
     .run = RemoveVorgang,
     .offers = kVorgangId},
    {.word = "buchen",
     .synopsis = "<typ> <dienst> [host]... [--von A] [--nach A] [--status S] "
                 "[--position ART STATUS INHALT]... [--verkaeufer V] [--admin A] [--gruppe G]...",
     .description = "Vorgaenge aus Woertern buchen, einen je Host, alle zusammen oder keinen",
     .min_args = 2,
     .run = BucheVorgaenge,
     .offers = kBuchenOffers,
     .anywhere = kBuchenFlagWords},
};

// The top-level word, with the rows above as its subcommands. Its synopsis names only a selection
// of them, so a new subcommand does not appear there by itself.
constexpr Command kCommands[] = {
    {.word = "vorgang",
     .synopsis = "<add (JSON von stdin) | list | show <id>>",
     .description = "das Journal der Vorgaenge mit ihren Positionen",
     .needs = Needs::kStoreToRead,
     .subcommands = kVorgangWords},
};

}  // namespace

// kCommands has static storage, so a table that refers to it stays valid for the whole run.
cli::CommandTable Commands() { return kCommands; }

}  // namespace korvane::journal
