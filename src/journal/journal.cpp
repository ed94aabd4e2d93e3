// The subcommands of "vorgang", and what the completion offers for their
// arguments: the status words where the journal checks them, and the short
// ids of live operations.
#include "journal/journal.h"

#include "journal/booking.h"
#include "journal/listing.h"
#include "journal/vorgang_change.h"
#include "journal/vorgang_input.h"

namespace korvane::journal {

namespace {

using store::CommandContext;

// Without --alle this bounds how many operations "vorgang list" shows.
constexpr int kListLimit = 15;

Status Show(CommandContext& c) {
  if (c.args.empty()) return Status::Error("usage: vorgang show <id>");
  return ShowVorgang(c.db, c.out, c.args[0]);
}

// The entries of an offer list stand in argument order: the first serves the first word after the
// subcommand.
constexpr Offer kVorgangId[] = {OfferStored("vorgang")};
// kValidStatus is the same array that CheckVorgangStatus tests, so a new status is offered and
// accepted together.
constexpr Offer kVorgangStatus[] = {OfferStored("vorgang"), OfferWords(kValidStatus)};
// The empty middle entry holds the place of <nr>; without it the status words would be offered for
// the number.
constexpr Offer kPositionStatus[] = {OfferStored("vorgang"), {}, OfferWords(kValidPosStatus)};

// Only "list" and "show" state Access::kReads; the other rows change data and keep the default
// access.
constexpr store::Subcommand kVorgangWords[] = {
    {"list",
     "",
     [](CommandContext& c) { return ListVorgaenge(c.db, c.out, kListLimit); },
     {},
     Access::kReads},
    {"show", "<id>", Show, kVorgangId, Access::kReads},
    {"add", "", [](CommandContext& c) { return AddVorgang(c.db, c.in, c.out, c.err); }},
    {"status", "<id> <status>",
     [](CommandContext& c) { return ChangeVorgangStatus(c.db, c.args, c.out); }, kVorgangStatus},
    {"position", "<id> <nr> <status>",
     [](CommandContext& c) { return ChangePositionStatus(c.db, c.args, c.out); }, kPositionStatus},
    {"rm", "<id>", [](CommandContext& c) { return RemoveVorgang(c.db, c.args, c.out); },
     kVorgangId},
};

constexpr store::Command kCommands[] = {
    {"vorgang", "<add (JSON von stdin) | list | show <id>>", nullptr, kVorgangWords},
};

}  // namespace

// kCommands has static storage, so a table that refers to it stays valid for the whole run.
store::CommandTable Commands() { return kCommands; }

}  // namespace korvane::journal
