// The inventory's command words and what the completion offers for their
// arguments: fixed words from the tables where the commands check them, and
// stored names by the completion's lookup names.
#include "inventory/inventory.h"

#include "inventory/host.h"
#include "inventory/secret.h"
#include "inventory/stammdaten.h"

namespace korvane::inventory {

namespace {

using store::CommandContext;
using store::Subcommand;

// The names are taken from the same field tables the commands use: ChangeSecret and
// ChangeStammdaten look their field word up in kSecretFields and kStammdatenFields. A field added
// to a table is therefore offered here with no second list to keep in step.
constexpr auto kHostFieldNames = FieldNames(kHostFields);
constexpr auto kSecretFieldNames = FieldNames(kSecretFields);
constexpr auto kStammdatenFieldNames = FieldNames(kStammdatenFields);

// Offers stand in the order of the arguments. The empty first entry holds the place of <name>,
// which is new and has nothing to look up, so that the architectures land on <arch>.
constexpr Offer kHostAdd[] = {{}, OfferWords(kValidArch)};
constexpr Offer kHostName[] = {OfferStored("host")};
// The third offer depends on an earlier word: index 1, counted from zero, is <feld>. After "host
// set web arch" the value is offered from kValidArch; after "host set web os" that list does not
// apply.
constexpr Offer kHostSet[] = {OfferStored("host"), OfferWords(kHostFieldNames),
                              OfferWordsAfter(1, "arch", kValidArch)};

// The handlers capture nothing and get all they need from the CommandContext, which lets the whole
// table be a compile-time constant. A row that only reads says so with Access::kReads; add, set
// and rm leave the access at its default.
constexpr Subcommand kHostWords[] = {
    {"list", "", [](CommandContext& c) { return ListHosts(c.db, c.out); }, {}, Access::kReads},
    {"add", "<name> <arch> <os> [rolle] [vpn_ip] [public_ip]",
     [](CommandContext& c) { return AddHost(c.db, c.args, c.out); }, kHostAdd},
    {"show", "<name>", [](CommandContext& c) { return ShowHost(c.db, c.args, c.out); }, kHostName,
     Access::kReads},
    {"set", "<name> <feld> <wert>",
     [](CommandContext& c) { return ChangeHost(c.db, c.args, c.out); }, kHostSet},
    {"rm", "<name>", [](CommandContext& c) { return RemoveHost(c.db, c.args, c.out); }, kHostName},
};

// A reference is named by its host, service and name; each offer reads the
// ones before it.
constexpr Offer kSecretHost[] = {OfferStored("host")};
// Shared by "rm" and "rotiert", which name a reference by the same three words. The optional
// [zeit] of "rotiert" comes fourth and has no offer.
constexpr Offer kSecretRef[] = {OfferStored("host"), OfferStored("dienst"), OfferStored("secret")};
constexpr Offer kSecretSet[] = {OfferStored("host"), OfferStored("dienst"), OfferStored("secret"),
                                OfferWords(kSecretFieldNames)};

// "add" offers only the host, because the service and name after it describe a reference that is
// yet to be made.
constexpr Subcommand kSecretWords[] = {
    {"list", "", [](CommandContext& c) { return ListSecrets(c.db, c.out); }, {}, Access::kReads},
    {"add", "<host> <dienst> <name> <speicher> [zweck]",
     [](CommandContext& c) { return AddSecret(c.db, c.args, c.out); }, kSecretHost},
    {"rm", "<host> <dienst> <name>",
     [](CommandContext& c) { return RemoveSecret(c.db, c.args, c.out); }, kSecretRef},
    {"rotiert", "<host> <dienst> <name> [zeit]",
     [](CommandContext& c) { return RotateSecret(c.db, c.args, c.out); }, kSecretRef},
    {"set", "<host> <dienst> <name> <feld> <wert>",
     [](CommandContext& c) { return ChangeSecret(c.db, c.args, c.out); }, kSecretSet},
};

// The names of a kind are looked up under its table's name.
template <StammdatenKind kKind>
constexpr Offer kStammdatenName[] = {OfferStored(TableName(kKind))};
template <StammdatenKind kKind>
constexpr Offer kStammdatenSet[] = {OfferStored(TableName(kKind)),
                                    OfferWords(kStammdatenFieldNames)};

// The kind is a template argument rather than a captured value, so the lambdas stay free of
// captures and each kind gets a constant table of its own.
template <StammdatenKind kKind>
constexpr Subcommand kStammdatenWords[] = {
    {"list",
     "",
     [](CommandContext& c) { return ListStammdaten(c.db, kKind, c.out); },
     {},
     Access::kReads},
    {"add", "<name> [kommentar]",
     [](CommandContext& c) { return AddStammdaten(c.db, kKind, c.args, c.out); }},
    {"rm", "<name>", [](CommandContext& c) { return RemoveStammdaten(c.db, kKind, c.args, c.out); },
     kStammdatenName<kKind>},
    {"set", "<name> <feld> <wert>",
     [](CommandContext& c) { return ChangeStammdaten(c.db, kKind, c.args, c.out); },
     kStammdatenSet<kKind>},
};

constexpr std::string_view kStammdatenUsage = "<list | add <name> [kommentar]>";

// A command either has a null handler and a table of subcommands, or, like "hosts", a handler and
// no subcommands. A further master-data kind needs a row here and a case in both TableName and
// LookupTableOf; without one, each falls back to hersteller.
constexpr store::Command kCommands[] = {
    {"host", "<list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]>", nullptr, kHostWords},
    {"hosts",
     "",
     [](CommandContext& c) { return ListHosts(c.db, c.out); },
     {},
     {},
     false,
     Access::kReads},
    {"secret", "<list | add <host> <dienst> <name> <speicher> [zweck]>", nullptr, kSecretWords},
    {"hersteller", kStammdatenUsage, nullptr, kStammdatenWords<StammdatenKind::kHersteller>},
    {"lieferant", kStammdatenUsage, nullptr, kStammdatenWords<StammdatenKind::kLieferant>},
    {"verkaeufer", kStammdatenUsage, nullptr, kStammdatenWords<StammdatenKind::kVerkaeufer>},
};

}  // namespace

// kCommands lives for the whole run, so a table that refers to it stays valid for the caller.
store::CommandTable Commands() { return kCommands; }

}  // namespace korvane::inventory
