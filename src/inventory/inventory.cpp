// The inventory's command words: one row per word with its synopsis,
// description, argument count and what the completion offers for its
// arguments (fixed words from the tables where the commands check them,
// stored names by the completion's lookup names).
#include "inventory/inventory.h"

#include "cli/listing_words.h"
#include "inventory/ansible.h"
#include "inventory/artikel.h"
#include "inventory/deploy.h"
#include "inventory/einlesen.h"
#include "inventory/host.h"
#include "inventory/host_variable_commands.h"
#include "inventory/lager.h"
#include "inventory/secret.h"
#include "inventory/ssh_config.h"
#include "inventory/stammdaten.h"

namespace korvane::inventory {

namespace {

using cli::Command;
using cli::Context;
using cli::Needs;
using cli::Offer;
using cli::OfferFiles;
using cli::OfferStored;
using cli::OfferWords;
using cli::OfferWordsAfter;

// The field names are drawn at compile time from the field tables, so the completion has no second
// list to keep in step. For secrets, ChangeSecret looks its field word up in the same
// kSecretFields: a field added there is both offered and accepted.
constexpr auto kHostFieldNames = FieldNames(kHostFields);
constexpr auto kSecretFieldNames = FieldNames(kSecretFields);
constexpr auto kStammdatenFieldNames = FieldNames(kStammdatenFields);
constexpr auto kArtikelFieldNames = FieldNames(kArtikelFields);
constexpr auto kDeployFieldNames = FieldNames(kDeployFields);

// Shared by the list rows and by hosts. The brackets and dots stand for zero or more filters,
// which is why these rows set no min_args.
constexpr std::string_view kFilters = "[FELD=MUSTER]...";
// For gruppen, which takes these two output words where the list rows take cli::kListingWords; its
// row shows no filters in a synopsis either.
constexpr std::string_view kJsonAndCsvWords[] = {cli::kJsonWord, cli::kCsvWord};

// An offer belongs to the argument at its own index. In "host add web1 <arch>" the new name is
// argument 0 and has nothing stored to offer, so its entry is empty but must stay to keep the
// architectures at index 1. The arguments from os on lie past the end of the array and have no
// entry.
constexpr Offer kHostAdd[] = {{}, OfferWords(kValidArch)};
constexpr Offer kHostName[] = {OfferStored("host")};
constexpr Offer kHostVar[] = {OfferStored("host"), OfferStored("host_var")};
constexpr Offer kHostGroup[] = {OfferStored("host"), OfferStored("mitgliedschaft")};
// The value at index 2 depends on the field at index 1: after "host set web1 arch" the
// architectures are offered, after another field this entry does not apply. The 1 is an argument
// index and has to move if an argument is put in front of the field.
constexpr Offer kHostSet[] = {OfferStored("host"), OfferWords(kHostFieldNames),
                              OfferWordsAfter(1, "arch", kValidArch)};

// An option, then its word (a file for the sources), as the options come.
constexpr Offer kHostEinlesen[] = {
    OfferWords(kEinlesenOptions), OfferFiles(), OfferWords(kEinlesenOptions), OfferFiles(),
    OfferWords(kEinlesenOptions), OfferFiles(), OfferWords(kEinlesenOptions), OfferFiles(),
    OfferWords(kEinlesenOptions)};

// A row has one needs value for all its forms. var and gruppe read when called without changes but
// write otherwise, so they leave needs at its default like add, set, rm and einlesen; list and
// show ask for kStoreToRead. min_args counts the words a form cannot do without: einlesen needs 2,
// an option and its source, as in "--csv hosts.csv".
constexpr Command kHostWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Hosts auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListHosts,
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<name> <arch> <os> [rolle] [vpn_ip] [public_ip]",
     .description = "einen Host anlegen",
     .min_args = 3,
     .run = AddHost,
     .offers = kHostAdd},
    {.word = "show",
     .synopsis = "<name>",
     .description = "einen Host zeigen, mit Secret-Referenzen und letzten Vorgaengen",
     .min_args = 1,
     .needs = Needs::kStoreToRead,
     .run = ShowHost,
     .offers = kHostName,
     .anywhere = cli::kJsonWords},
    {.word = "set",
     .synopsis = "<name> <feld> <wert>",
     .description = "ein Feld eines Hosts aendern",
     .min_args = 3,
     .run = ChangeHost,
     .offers = kHostSet},
    {.word = "rm",
     .synopsis = "<name>",
     .description = "einen Host mit seinen Secret-Referenzen, Variablen und Gruppen stilllegen",
     .min_args = 1,
     .run = RemoveHost,
     .offers = kHostName},
    {.word = "var",
     .synopsis = "<name> [<schluessel>=<wert>...]",
     .description = "Variablen eines Hosts zeigen oder setzen (ein leerer wert entfernt sie)",
     .min_args = 1,
     .run = HostVariables,
     .offers = kHostVar},
    {.word = "gruppe",
     .synopsis = "<name> [+<gruppe>|-<gruppe>...]",
     .description = "die Gruppen eines Hosts zeigen, ihn in Gruppen aufnehmen oder entfernen",
     .min_args = 1,
     .run = HostGroups,
     .offers = kHostGroup},
    {.word = "einlesen",
     .synopsis = "--ansible <inventar|-> | --csv <datei|-> | --ssh-config <datei> [--arch <arch>] "
                 "[--os <os>] [--rolle-aus <g1,g2,...>] [--probelauf]",
     .description = "eine bestehende Flotte einlesen (Ansible, CSV, ssh), alles oder nichts",
     .min_args = 2,
     .run = ReadFleet,
     .offers = kHostEinlesen},
};

// A reference is named by its host, service and name; each offer reads the
// ones before it.
constexpr Offer kSecretHost[] = {OfferStored("host")};
// The three lookups stand in the order in which FindSecret in secret.cpp reads its words 0, 1 and
// 2. rm and rotiert share them; the optional time of rotiert is word 3 and has no entry.
constexpr Offer kSecretRef[] = {OfferStored("host"), OfferStored("dienst"), OfferStored("secret")};
constexpr Offer kSecretSet[] = {OfferStored("host"), OfferStored("dienst"), OfferStored("secret"),
                                OfferWords(kSecretFieldNames)};

// min_args is what lets the handlers index their words without a check of their own. ChangeSecret
// reads words[4] and needs 5, AddSecret reads words[3] and needs 4, rm and rotiert index up to
// words[2] and need 3. Optional words lie beyond that count and are read through cli::WordAt.
// Lowering a number here would let a handler read past the end of its arguments.
constexpr Command kSecretWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Secret-Referenzen auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListSecrets,
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<host> <dienst> <name> <speicher> [zweck]",
     .description = "eine Secret-Referenz anlegen (ein leerer host: an keinem Host)",
     .min_args = 4,
     .run = AddSecret,
     .offers = kSecretHost},
    {.word = "rm",
     .synopsis = "<host> <dienst> <name>",
     .description = "eine Secret-Referenz stilllegen",
     .min_args = 3,
     .run = RemoveSecret,
     .offers = kSecretRef},
    {.word = "rotiert",
     .synopsis = "<host> <dienst> <name> [zeit]",
     .description = "vermerken, dass ein Secret rotiert wurde (ohne zeit: jetzt)",
     .min_args = 3,
     .run = RotateSecret,
     .offers = kSecretRef},
    {.word = "set",
     .synopsis = "<host> <dienst> <name> <feld> <wert>",
     .description = "ein Feld einer Secret-Referenz aendern",
     .min_args = 5,
     .run = ChangeSecret,
     .offers = kSecretSet},
};

// The names of a kind are looked up under its table's name.
template <StammdatenKind kKind>
constexpr Offer kStammdatenName[] = {OfferStored(TableName(kKind))};
// For kLieferant this gives the lookup "lieferant", then the field names, which are the same for
// each kind. A new kind needs its own case in TableName, or it falls through to "hersteller" and
// completes names of the wrong table.
template <StammdatenKind kKind>
constexpr Offer kStammdatenSet[] = {OfferStored(TableName(kKind)),
                                    OfferWords(kStammdatenFieldNames)};

// The handlers take the kind as a second parameter, for which run has no place, so small lambdas
// supply it. kKind is a template argument and needs no capture, which keeps the lambdas stateless.
// Each kind used in kCommands gets its own copy of this table and its offers, and a change here
// reaches all three words.
template <StammdatenKind kKind>
constexpr Command kStammdatenWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Eintraege auflisten",
     .needs = Needs::kStoreToRead,
     .run = [](Context& c) { return ListStammdaten(c, kKind); },
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<name> [kommentar]",
     .description = "einen Eintrag anlegen",
     .min_args = 1,
     .run = [](Context& c) { return AddStammdaten(c, kKind); }},
    {.word = "rm",
     .synopsis = "<name>",
     .description = "einen Eintrag stilllegen",
     .min_args = 1,
     .run = [](Context& c) { return RemoveStammdaten(c, kKind); },
     .offers = kStammdatenName<kKind>},
    {.word = "set",
     .synopsis = "<name> <feld> <wert>",
     .description = "ein Feld eines Eintrags aendern",
     .min_args = 3,
     .run = [](Context& c) { return ChangeStammdaten(c, kKind); },
     .offers = kStammdatenSet<kKind>},
};

constexpr std::string_view kStammdatenUsage = "<list | add <name> [kommentar]>";

constexpr std::string_view kAnsibleModes[] = {"--list", "--host"};
// --host is followed by a name, which index 1 offers; --list is complete after one word.
constexpr Offer kAnsible[] = {OfferWords(kAnsibleModes), OfferStored("host")};

// An article is named by its service, then its version (or the beginning
// of its id).
constexpr Offer kArtikelAdd[] = {{}, {}, {}, OfferStored("hersteller"), OfferStored("lieferant")};
constexpr Offer kArtikelName[] = {OfferStored("artikel_dienst"), OfferStored("artikel_version")};
constexpr Offer kArtikelSet[] = {OfferStored("artikel_dienst"), OfferStored("artikel_version"),
                                 OfferWords(kArtikelFieldNames)};
constexpr std::string_view kArtikelNamed = "<dienst> <version> | <id>";

// An article can be named by one word or by two, so min_args counts the shorter form: 1 for show
// and rm, and 3 for set, as in "<id> <feld> <wert>". Telling the two forms apart is left to the
// handlers.
constexpr Command kArtikelWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Artikel auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListArtikel,
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<dienst> <version> <art> [hersteller] [lieferant] [lizenz_typ] [gueltig_bis]",
     .description = "einen Artikel anlegen: einen Dienst in einer Version (gueltig_bis YYYY-MM-DD)",
     .min_args = 3,
     .run = AddArtikel,
     .offers = kArtikelAdd},
    {.word = "show",
     .synopsis = kArtikelNamed,
     .description = "einen Artikel zeigen, mit seinen Lagereintraegen",
     .min_args = 1,
     .needs = Needs::kStoreToRead,
     .run = ShowArtikel,
     .offers = kArtikelName,
     .anywhere = cli::kJsonWords},
    {.word = "set",
     .synopsis = "<dienst> <version> | <id> <feld> <wert>",
     .description = "ein Feld eines Artikels aendern",
     .min_args = 3,
     .run = ChangeArtikel,
     .offers = kArtikelSet},
    {.word = "rm",
     .synopsis = kArtikelNamed,
     .description = "einen Artikel mit seinen Lagereintraegen stilllegen",
     .min_args = 1,
     .run = RemoveArtikel,
     .offers = kArtikelName},
};

// Index 2, the speicher_art, is empty so that the file offer stays at index 3. The flags are not
// listed here but in kLagerAddWords, since they may stand anywhere.
constexpr Offer kLagerAdd[] = {
    OfferStored("artikel_dienst"), OfferStored("artikel_version"), {}, cli::OfferFiles()};
constexpr Offer kLagerId[] = {OfferStored("lager")};
constexpr Offer kLagerFile[] = {cli::OfferFiles()};

// The 4 for add is a floor, not the whole check: AddLager counts again once the flags are sorted
// out, because the form with a file needs four positional words and the form with --hash three.
// pruefen hashes a file and searches the store without changing it, so it asks for kStoreToRead
// like list.
constexpr Command kLagerWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Lagereintraege auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListLager,
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<dienst> <version> <speicher_art> <datei> | --hash <hex> [--groesse <n>] "
                 "[verweis] [--daten]",
     .description = "SHA-256 und Groesse einer Datei eines Artikels erfassen (--daten: die Bytes "
                    "im Speicher behalten)",
     .min_args = 4,
     .run = AddLager,
     .offers = kLagerAdd,
     .anywhere = kLagerAddWords},
    {.word = "rm",
     .synopsis = "<id>",
     .description = "einen Lagereintrag stilllegen",
     .min_args = 1,
     .run = RemoveLager,
     .offers = kLagerId},
    {.word = "pruefen",
     .synopsis = "<datei>",
     .description = "zeigen, welcher Artikel eine Datei ist (Exit-Status 0 bekannt, 3 unbekannt)",
     .min_args = 1,
     .needs = Needs::kStoreToRead,
     .run = CheckLagerFile,
     .offers = kLagerFile},
};

constexpr Offer kDeployName[] = {OfferStored("deploy")};
constexpr Offer kDeploySet[] = {OfferStored("deploy"), OfferWords(kDeployFieldNames)};

constexpr Command kDeployWords[] = {
    {.word = "list",
     .synopsis = kFilters,
     .description = "die Aktionen auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListDeploy,
     .anywhere = cli::kListingWords},
    {.word = "add",
     .synopsis = "<aktion> [beschreibung]",
     .description = "eine Aktion anlegen",
     .min_args = 1,
     .run = AddDeploy},
    {.word = "rm",
     .synopsis = "<aktion>",
     .description = "eine Aktion stilllegen",
     .min_args = 1,
     .run = RemoveDeploy,
     .offers = kDeployName},
    {.word = "set",
     .synopsis = "<aktion> <feld> <wert>",
     .description = "ein Feld einer Aktion aendern",
     .min_args = 3,
     .run = ChangeDeploy,
     .offers = kDeploySet},
};

constexpr Offer kGroupName[] = {OfferStored("gruppe"), OfferStored("gruppe_var")};

// The members of a group are changed from the host side, with "host gruppe", and the groups are
// listed by the separate word gruppen. var reads or writes depending on its words, so needs stays
// at its default as in kHostWords.
constexpr Command kGroupWords[] = {
    {.word = "var",
     .synopsis = "<gruppe> [<schluessel>=<wert>...]",
     .description = "Variablen einer Gruppe zeigen oder setzen (ein leerer wert entfernt sie)",
     .min_args = 1,
     .run = GroupVariables,
     .offers = kGroupName},
};

// A row here has either run or subcommands, never both. Each one asks for kStoreToRead, even where
// a subcommand such as "host add" writes: what that form needs is set in the subcommand's own row.
// hosts repeats "host list" with the same handler, synopsis and listing words, so the two rows
// have to change together to stay alike.
constexpr Command kCommands[] = {
    {.word = "host",
     .synopsis = "<list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]>",
     .description = "die Hosts der Flotte",
     .needs = Needs::kStoreToRead,
     .subcommands = kHostWords},
    {.word = "hosts",
     .synopsis = kFilters,
     .description = "die Hosts auflisten, wie host list",
     .needs = Needs::kStoreToRead,
     .run = ListHosts,
     .anywhere = cli::kListingWords},
    {.word = "secret",
     .synopsis = "<list | add <host> <dienst> <name> <speicher> [zweck]>",
     .description = "Secret-Referenzen: wo ein Secret liegt, nie sein Wert",
     .needs = Needs::kStoreToRead,
     .subcommands = kSecretWords},
    {.word = "hersteller",
     .synopsis = kStammdatenUsage,
     .description = "die Hersteller",
     .needs = Needs::kStoreToRead,
     .subcommands = kStammdatenWords<StammdatenKind::kHersteller>},
    {.word = "lieferant",
     .synopsis = kStammdatenUsage,
     .description = "die Lieferanten",
     .needs = Needs::kStoreToRead,
     .subcommands = kStammdatenWords<StammdatenKind::kLieferant>},
    {.word = "verkaeufer",
     .synopsis = kStammdatenUsage,
     .description = "die Verkaeufer",
     .needs = Needs::kStoreToRead,
     .subcommands = kStammdatenWords<StammdatenKind::kVerkaeufer>},
    // Reading commands for the tools that take hosts from elsewhere.
    {.word = "ansible",
     .synopsis = "--list | --host <name>",
     .description = "die Hosts als dynamisches Inventar fuer Ansible",
     .needs = Needs::kStoreToRead,
     .run = AnsibleInventory,
     .offers = kAnsible},
    {.word = "ssh-config",
     .description = "die Hosts als Konfiguration fuer OpenSSH (Include)",
     .needs = Needs::kStoreToRead,
     .run = SshConfig},
    // The software side: articles, their stored items, and actions.
    {.word = "artikel",
     .synopsis = "<list | add <dienst> <version> <art> | show <dienst> <version>>",
     .description = "die Artikel: ein Dienst in einer Version, mit Hersteller, Lieferant, Lizenz",
     .needs = Needs::kStoreToRead,
     .subcommands = kArtikelWords},
    {.word = "lager",
     .synopsis = "<list | add <dienst> <version> <speicher_art> <datei> | pruefen <datei>>",
     .description = "die Lagereintraege: wo eine Datei eines Artikels liegt, ihr SHA-256",
     .needs = Needs::kStoreToRead,
     .subcommands = kLagerWords},
    {.word = "deploy",
     .synopsis = "<list | add <aktion> [beschreibung]>",
     .description = "die Aktionen, die Positionen eines Vorgangs ausfuehren",
     .needs = Needs::kStoreToRead,
     .subcommands = kDeployWords},
    {.word = "gruppen",
     .description = "die Gruppen mit der Zahl ihrer Hosts und Variablen auflisten",
     .needs = Needs::kStoreToRead,
     .run = ListGroups,
     .anywhere = kJsonAndCsvWords},
    {.word = "gruppe",
     .synopsis = "<var <gruppe> [<schluessel>=<wert>...]>",
     .description = "die Variablen einer Gruppe",
     .needs = Needs::kStoreToRead,
     .subcommands = kGroupWords},
};

}  // namespace

// kCommands and the tables and offers it names are constants at namespace scope, so they last for
// the whole run and a caller may keep the returned table.
cli::CommandTable Commands() { return kCommands; }

}  // namespace korvane::inventory
