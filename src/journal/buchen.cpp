// The words sorted into an operation, the names resolved once, the hosts
// each, then one transaction for all the operations.
#include "journal/buchen.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "base/quote.h"
#include "cli/confirm.h"
#include "journal/booking.h"
#include "store/artikel_queries.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"

namespace korvane::journal {

namespace {

// Compares the whole word, so "--von=x" is not found and gives nullptr. A pointer returned leads
// into the constant table and stays valid.
const BuchenFlag* FindFlag(std::string_view word) {
  for (const BuchenFlag& flag : kBuchenFlags) {
    if (flag.word == word) return &flag;
  }
  return nullptr;
}

// Keeps the first occurrence and its place: adding a, b, a leaves a, b. The comparison is by exact
// text.
void AddOnce(std::vector<std::string>& words, std::string_view word) {
  if (std::find(words.begin(), words.end(), word) == words.end()) words.emplace_back(word);
}

// The values of flag (words after it) into the booking.
void Apply(const BuchenFlag& flag, cli::Words values, BuchenWords& read) {
  // values holds exactly flag.values words, which ReadBuchenWords has checked, so the indexes
  // below stay in range. A flag added to kBuchenFlags without a branch here would be accepted and
  // its values dropped.
  VorgangInput& vorgang = read.vorgang;
  const std::string_view word = flag.word;
  if (word == "--gruppe") AddOnce(read.gruppen, values[0]);
  if (word == "--von") vorgang.von_artikel = values[0];
  if (word == "--nach") vorgang.nach_artikel = values[0];
  if (word == "--status") vorgang.status = values[0];
  if (word == "--verkaeufer") vorgang.verkaeufer = values[0];
  if (word == "--admin") vorgang.admin = values[0];
  if (word == "--position") {
    PositionInput position;
    position.art = values[0];
    position.status = values[1];
    position.inhalt = values[2];
    vorgang.positionen.push_back(std::move(position));
  }
}

// The name of the user running korvane; empty when the system has none.
std::string LoginName() {
  // The effective user counts, so under sudo this is normally root. The record belongs to the C
  // library and a later call may overwrite it; the returned string is a copy.
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr && user->pw_name != nullptr ? user->pw_name : "";
}

// "--nach 3.0.13" for the service openssl stands for "openssl 3.0.13" where
// that article exists; any other text is left to the input's lookup.
Status ExpandVersion(store::Db& db, std::string_view dienst, std::string& ref) {
  // A text with a blank, such as "openssl 3.0.13", is already a full article reference and is left
  // alone, as is an empty one.
  if (ref.empty() || ref.find(' ') != std::string::npos) return Status();
  auto found = store::LookupLiveArtikel(db, dienst, ref);
  if (!found) return found.error();
  if (*found) ref = store::ArtikelAddress(dienst, ref);
  return Status();
}

// Adds the live hosts of each group to hosts.
Status AddGroupHosts(store::Db& db, const std::vector<std::string>& gruppen,
                     std::vector<std::string>& hosts) {
  // Without groups the store is not asked at all, not even whether the variable tables exist.
  if (gruppen.empty()) return Status();
  auto exist = store::HostVariableTablesExist(db);
  if (!exist) return exist.error();
  for (const std::string& gruppe : gruppen) {
    size_t found = 0;
    // Without the tables no group can have hosts, so the first one named fails below with the same
    // message as an empty group.
    if (*exist) {
      auto stmt = db.Prepare(store::kLiveHostsOfGroup, {gruppe});
      if (!stmt) return stmt.error();
      for (;;) {
        auto row = stmt->Step();
        if (!row) return row.error();
        if (!*row) break;
        AddOnce(hosts, stmt->ColumnText(0));
        // Counts the rows found, not the hosts added: a group whose hosts were all named on the
        // command line already adds none and is still accepted.
        ++found;
      }
    }
    if (found == 0) return Status::Error("gruppe " + Quote(gruppe) + " hat keine Hosts");
  }
  return Status();
}

// What a confirmation line needs, kept aside until the commit has succeeded.
struct Booked {
  std::string id;
  std::string host;
};

}  // namespace

// Walks the words once by index, because a flag consumes the words after it. Hosts and flags may
// be mixed; whatever does not begin with "--" and is not a flag's value is taken as a host and
// looked up only later.
Result<BuchenWords> ReadBuchenWords(cli::Words words) {
  BuchenWords read;
  read.vorgang.typ = words[0];
  read.vorgang.dienst = words[1];
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!word.starts_with("--")) {
      AddOnce(read.hosts, word);
      continue;
    }
    const BuchenFlag* flag = FindFlag(word);
    if (flag == nullptr) return Fail("unbekannte Option " + Quote(word));
    // The words left after the flag: in "<typ> openssl --position a b" the flag stands at index 2
    // of 5 words, so 2 are left where 3 are needed, and the call is refused. i is below the size,
    // so the subtraction cannot wrap.
    if (words.size() - i - 1 < flag->values) {
      return Fail(std::string(flag->word) + " braucht " + std::string(flag->synopsis));
    }
    // Values are taken by count, whatever they look like: in "--von --nach" the second word
    // becomes the article.
    Apply(*flag, words.subspan(i + 1, flag->values), read);
    // Moves to the flag's last value; the loop's own increment then reaches the next word. From
    // index 2 with 3 values, i becomes 5 and then 6.
    i += flag->values;
  }
  return read;
}

Status BucheVorgaenge(cli::Context& c) {
  store::Db& db = c.store();
  auto words = ReadBuchenWords(c.args);
  if (!words) return words.error();
  VorgangInput& vorgang = words->vorgang;
  // Filled in before Validate, so the check sees the admin that will be stored.
  if (vorgang.admin.empty()) vorgang.admin = c.config.admin;
  if (vorgang.admin.empty()) vorgang.admin = LoginName();
  Status st = Validate(vorgang);
  if (!st.ok()) return st;
  // Must come before ResolveVorgangNames, which looks up the references as rewritten here.
  st = ExpandVersion(db, vorgang.dienst, vorgang.von_artikel);
  if (st.ok()) st = ExpandVersion(db, vorgang.dienst, vorgang.nach_artikel);
  if (!st.ok()) return st;
  // Every look-up before the transaction: the names once, then each host.
  auto refs = ResolveVorgangNames(db, vorgang);
  if (!refs) return refs.error();
  st = AddGroupHosts(db, words->gruppen, words->hosts);
  if (!st.ok()) return st;
  // Runs parallel to words->hosts: the id at an index belongs to the host at that index, and the
  // loop in the transaction relies on it.
  std::vector<std::optional<std::string>> host_ids;
  for (const std::string& host : words->hosts) {
    auto id = store::FindLiveIdByName(db, store::LookupTable::kHost, host);
    if (!id) return id.error();
    host_ids.emplace_back(std::move(*id));
  }
  // An empty host with no id makes the loop below run once and book one operation without a host.
  // A group cannot lead here, since one without hosts has failed already.
  if (words->hosts.empty()) {
    words->hosts.emplace_back();
    host_ids.emplace_back();
  }

  std::vector<Booked> booked;
  {
    auto tx = store::Transaction::Begin(db);
    if (!tx) return tx.error();
    for (size_t i = 0; i < host_ids.size(); ++i) {
      // The name serves only the confirmation; the row's host comes from refs->host_id. All else
      // in vorgang and refs is shared by the operations.
      vorgang.host = words->hosts[i];
      refs->host_id = host_ids[i];
      auto id = InsertVorgang(db, vorgang, *refs);
      if (!id) return id.error();  // the transaction rolls back as it goes
      booked.push_back({std::move(*id), vorgang.host});
    }
    st = tx->Commit();
    if (!st.ok()) return st;
  }
  const std::string detail =
      std::to_string(vorgang.positionen.size()) + " Position(en), status=" + vorgang.status;
  // Printed after the commit, so a failure at the third host leaves no confirmation for the first
  // two, whose rows are rolled back too.
  for (const Booked& one : booked) {
    cli::Confirm(c.out, "Vorgang gebucht: ", store::ShortId(one.id),
                 one.host.empty() ? detail : "host " + one.host + ", " + detail);
  }
  return Status();
}

}  // namespace korvane::journal
