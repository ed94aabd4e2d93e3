// The command words of the evaluations, one row each.
#include "auswertung/auswertung.h"

#include "auswertung/faellig.h"
#include "auswertung/software.h"
#include "cli/listing_words.h"

namespace korvane::auswertung {

namespace {

using cli::Command;
using cli::Needs;
using cli::Offer;
using cli::OfferStored;

// Stored host names are what completion can offer for software's arguments; the row for faellig
// sets no offers.
constexpr Offer kSoftwareOffers[] = {OfferStored("host")};
// Help appends each of these in brackets unless the synopsis already shows it as a word of its
// own, so a word that takes a value belongs in the synopsis with that value, or help would list it
// bare.
constexpr std::string_view kSoftwareAnywhere[] = {cli::kJsonWord, kUnterWord, cli::kCsvWord};
constexpr std::string_view kFaelligAnywhere[] = {cli::kJsonWord, kTageWord, kRotationWord};

// For a user who may not write the store, kStoreToRead lets the entry run a handler again, up to
// kReadAttempts times with its output held back, so a handler here must bear being repeated. The 3
// or 4 of faellig becomes the process's status only if the handler returns success; an error ends
// with 1.
constexpr Command kCommands[] = {
    {.word = "software",
     .synopsis = "[<host>] [FELD=MUSTER]... [--unter VERSION]",
     .description = "was wo laeuft: je Host und Dienst die zuletzt installierte Version",
     .needs = Needs::kStoreToRead,
     .run = ListSoftware,
     .offers = kSoftwareOffers,
     .anywhere = kSoftwareAnywhere},
    {.word = "faellig",
     .synopsis = "[--tage N] [--rotation M]",
     .description =
         "was faellig ist: Lizenzen, Rotationen, offene Vorgaenge, Befunde (Exit-Status 0 nichts, "
         "3 faellig, 4 ueberfaellig)",
     .needs = Needs::kStoreToRead,
     .run = ListFaellig,
     .anywhere = kFaelligAnywhere},
};

}  // namespace

// The rows have static storage, so the table stays usable until the process ends.
cli::CommandTable Commands() { return kCommands; }

}  // namespace korvane::auswertung
