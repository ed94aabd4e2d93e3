// The SQL that reads the deploy table (actions: what a line item of an
// operation did, "apt upgrade" or "ansible-playbook site.yml"), and the
// lookup of a live action by its text. Action texts need not be unique
// among live rows after an import; a text then stands for the live row
// created first, then the one with the smallest id, as every lookup by name
// does (store/ids.h). Every reader of actions takes its text from here.
// Each call runs on the caller's thread with the handle it is given.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

// Live actions by text: action and description ("-" for none) (the
// listing without filters).
inline constexpr std::string_view kDeployListing =
    "SELECT aktion, COALESCE(beschreibung,'-') FROM deploy WHERE geloescht_am IS NULL"
    " ORDER BY aktion, erstellt_am, id";

// Live actions in the order of kDeployListing, every column but the
// deletion mark (the listing's JSON form, and its text form with filters).
inline constexpr std::string_view kDeployRecords =
    "SELECT id, aktion, beschreibung, erstellt_am, geaendert_am FROM deploy"
    " WHERE geloescht_am IS NULL ORDER BY aktion, erstellt_am, id";

// Every action, retired ones too, in the order of kDeployListing, with the
// columns of kDeployRecords and the deletion mark (the listing with
// --stillgelegte).
inline constexpr std::string_view kDeployRecordsWithRetired =
    "SELECT id, aktion, beschreibung, erstellt_am, geaendert_am, geloescht_am FROM deploy"
    " ORDER BY aktion, erstellt_am, id";

// The id of the live action ?1; of several, the one created first, then the
// smallest id.
inline constexpr std::string_view kDeployByAktion =
    "SELECT id FROM deploy WHERE aktion=? AND geloescht_am IS NULL ORDER BY erstellt_am, id"
    " LIMIT 1";

// The text of the action ?1 (also of a retired one).
inline constexpr std::string_view kDeployAktionById = "SELECT aktion FROM deploy WHERE id = ?";

// The distinct texts of live actions, sorted.
inline constexpr std::string_view kDeployNames =
    "SELECT DISTINCT aktion FROM deploy WHERE geloescht_am IS NULL ORDER BY 1";

// The id of the live action aktion; nullopt when there is none.
Result<std::optional<std::string>> LookupLiveDeploy(Db& db, std::string_view aktion);

// As LookupLiveDeploy; none: "deploy %q nicht gefunden".
Result<std::string> FindLiveDeploy(Db& db, std::string_view aktion);

// As FindLiveDeploy for an optional value: the empty text is no action and
// no error.
Result<std::optional<std::string>> FindOptionalDeploy(Db& db, std::string_view aktion);

}  // namespace korvane::store
