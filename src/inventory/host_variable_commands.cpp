// The commands of variables and groups; see host_variable_commands.h.
#include "inventory/host_variable_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/quote.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "inventory/ansible_names.h"
#include "store/change.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"

namespace korvane::inventory {

namespace {

// One "<schluessel>=<wert>" word.
struct Assignment {
  // Both fields are views into the command word, so the words must outlive the assignment.
  std::string_view key;
  std::string_view value;
};

// The assignments of words, every key checked; nothing when one is no
// assignment or its key is refused.
Result<std::vector<Assignment>> ReadAssignments(cli::Words words) {
  std::vector<Assignment> assignments;
  for (const std::string& word : words) {
    // Splits at the first equals sign, so a value may contain more of them: "opts=a=b" gives key
    // "opts" and value "a=b". "opts=" gives an empty value, which is passed on as such.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
      return Fail(Quote(word) + " ist keine Zuweisung (<schluessel>=<wert>)");
    }
    Assignment assignment{std::string_view(word).substr(0, equals),
                          std::string_view(word).substr(equals + 1)};
    Status checked = CheckAnsibleVariableName(assignment.key);
    if (!checked.ok()) return Fail(checked);
    assignments.push_back(assignment);
  }
  return assignments;
}

// One "+<gruppe>" or "-<gruppe>" word.
struct Membership {
  // The name without its sign, as a view into the command word.
  std::string_view group;
  bool member;
};

// Keeps the words' order and does not merge repeats, so "+web -web" becomes two changes, applied
// one after the other. The first bad word refuses them all.
Result<std::vector<Membership>> ReadMemberships(cli::Words words) {
  std::vector<Membership> changes;
  for (const std::string& word : words) {
    if (word.empty() || (word[0] != '+' && word[0] != '-')) {
      return Fail(Quote(word) + " ist kein +<gruppe> oder -<gruppe>");
    }
    // "+web" becomes {web, true} and "-web" becomes {web, false}. A lone sign leaves an empty name
    // for the check below.
    Membership change{std::string_view(word).substr(1), word[0] == '+'};
    Status checked = CheckAnsibleGroupName(change.group);
    if (!checked.ok()) return Fail(checked);
    changes.push_back(change);
  }
  return changes;
}

// A listing of the three tables: its "keine" line alone when the store
// has never held them.
Status ListIfHeld(store::Db& db, OutStream& out, const cli::Listing& listing,
                  store::Params params) {
  // Asked first because SQLite cannot prepare a statement that names a missing table.
  auto held = store::HostVariableTablesExist(db);
  if (!held) return held.error();
  if (*held) return cli::ListRows(db, out, listing, params);
  // The header aligned as every listing's, over no rows.
  cli::Listing empty = listing;
  // Yields no row and has no placeholder, which is why params are not passed on below.
  empty.sql = "SELECT NULL WHERE 0";
  return cli::ListRows(db, out, empty);
}

// The listing of the live host named host, in one read transaction.
Status ListOfHost(store::Db& db, OutStream& out, const std::string& host,
                  const cli::Listing& listing) {
  // Begun before the lookup, so that the id and the rows listed for it come from the same state of
  // the store; tx has to stay in scope until the listing is written.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto id = store::FindLiveIdByName(db, store::LookupTable::kHost, host);
  if (!id) return id.error();
  return ListIfHeld(db, out, listing, {*id});
}

// change(writer, id) for the live host named host, in one write
// transaction that keeps nothing when it fails.
template <class Change>
Status ChangeOfHost(store::Db& db, const std::string& host, Change&& change) {
  // The lookup runs inside the transaction, so the host cannot be retired between finding its id
  // and writing to it. An unknown name ends here before a writer is opened, and an error from
  // change is returned through the lambda, so that its earlier writes are dropped too.
  return store::InWriteTransaction(db, [&]() -> Status {
    auto id = store::FindLiveIdByName(db, store::LookupTable::kHost, host);
    if (!id) return id.error();
    auto writer = store::HostVariableWriter::Open(db);
    if (!writer) return writer.error();
    return change(*writer, *id);
  });
}

// The SQL is left blank: HostVariables and GroupVariables each copy this and fill in their own
// query, so both print the same header.
constexpr cli::Listing kVariableListing = {"", "SCHLUESSEL\tWERT\n", "(keine Variablen)\n"};

// Added and changed share one wording; a setting without a case of its own reads as unchanged.
std::string_view VariableOutcome(store::Setting setting) {
  switch (setting) {
    case store::Setting::kAdded:
    case store::Setting::kChanged: return "Variable gesetzt: ";
    case store::Setting::kRetired: return "Variable entfernt: ";
    default: return "Variable unveraendert: ";
  }
}

std::string_view GroupOutcome(store::Setting setting) {
  switch (setting) {
    case store::Setting::kAdded: return "Gruppe hinzugefuegt: ";
    case store::Setting::kRetired: return "Gruppe verlassen: ";
    default: return "Gruppe unveraendert: ";
  }
}

// What one change did, for its confirmation line.
struct Outcome {
  // Outcomes are gathered while the transaction runs and printed after it, so subject and id are
  // strings of their own.
  store::Setting setting;
  std::string subject;
  std::string id;
};

// The flag picks the wording, since the same setting reads differently for a variable and for a
// membership.
void ConfirmAll(OutStream& out, const std::vector<Outcome>& outcomes, bool variables) {
  for (const Outcome& outcome : outcomes) {
    cli::Confirm(out, variables ? VariableOutcome(outcome.setting) : GroupOutcome(outcome.setting),
                 outcome.subject, store::ShortId(outcome.id));
  }
}

// Builds "web1 port=22" from owner, key and value. With an empty value the equals sign goes too,
// giving "web1 port"; HostGroups relies on this to name a host and its group.
std::string Subject(std::string_view owner, std::string_view key, std::string_view value) {
  std::string subject(owner);
  subject += ' ';
  subject += key;
  if (!value.empty()) {
    subject += '=';
    subject += value;
  }
  return subject;
}

}  // namespace

// The first word is the host; with no further words its variables are listed, otherwise all
// assignments are applied in one transaction. They are parsed before the store is used, so a
// malformed word late in the line stops the earlier ones as well.
Status HostVariables(cli::Context& c) {
  const std::string& host = c.args[0];
  auto assignments = ReadAssignments(c.args.subspan(1));
  if (!assignments) return assignments.error();
  if (assignments->empty()) {
    cli::Listing listing = kVariableListing;
    listing.sql = store::kVariablesOfHost;
    return ListOfHost(c.store(), c.out, host, listing);
  }
  std::vector<Outcome> outcomes;
  Status st = ChangeOfHost(
      c.store(), host, [&](store::HostVariableWriter& writer, const std::string& id) -> Status {
        for (const Assignment& assignment : *assignments) {
          auto set = writer.SetHostVariable(id, assignment.key, assignment.value);
          if (!set) return set.error();
          // The writer returns only the setting, so the id for the confirmation is computed from
          // host id and key.
          outcomes.push_back({*set, Subject(host, assignment.key, assignment.value),
                              store::HostVariableId(id, assignment.key)});
        }
        return Status();
      });
  // Nothing is confirmed before the transaction has succeeded, or lines could be printed for
  // changes that were not kept.
  if (!st.ok()) return st;
  ConfirmAll(c.out, outcomes, true);
  return Status();
}

// Works as HostVariables does, with signed group names for assignments: "web1 +web -db" joins one
// group and leaves another in a single transaction, and "web1" alone lists the groups.
Status HostGroups(cli::Context& c) {
  const std::string& host = c.args[0];
  auto changes = ReadMemberships(c.args.subspan(1));
  if (!changes) return changes.error();
  if (changes->empty()) {
    return ListOfHost(c.store(), c.out, host,
                      {store::kGroupsOfHost, "GRUPPE\n", "(keine Gruppen)\n"});
  }
  std::vector<Outcome> outcomes;
  Status st = ChangeOfHost(
      c.store(), host, [&](store::HostVariableWriter& writer, const std::string& id) -> Status {
        for (const Membership& change : *changes) {
          auto set = writer.SetHostGroup(id, change.group, change.member);
          if (!set) return set.error();
          // The empty value makes Subject stop after the group's name.
          outcomes.push_back(
              {*set, Subject(host, change.group, ""), store::HostGroupId(id, change.group)});
        }
        return Status();
      });
  if (!st.ok()) return st;
  ConfirmAll(c.out, outcomes, false);
  return Status();
}

Status ListGroups(cli::Context& c) {
  static constexpr std::string_view kHeader = "GRUPPE\tHOSTS\tVARIABLEN\n";
  static constexpr std::string_view kNone = "(keine Gruppen)\n";
  static constexpr cli::TextColumn kText[] = {{"gruppe"}, {"hosts"}, {"variablen"}};
  const cli::ListingWords words = cli::ReadListingWords(c.args, false);
  cli::WarnIgnoredWords(words, c.err);
  // The text form needs no separate query for missing tables, as ListIfHeld covers that case.
  if (!words.csv && !words.json) {
    return ListIfHeld(c.store(), c.out, {store::kGroupCounts, kHeader, kNone}, {});
  }
  auto held = store::HostVariableTablesExist(c.store());
  if (!held) return held.error();
  // The record forms bypass ListIfHeld, so the query that does without the tables is chosen here.
  return cli::ListRecords(
      c.store(), c.out,
      {*held ? store::kGroupCounts : store::kNoGroupCounts, kHeader, kNone, kText},
      {.json = words.json, .csv = words.csv});
}

// The group is addressed by its name: it is checked for form, not looked up, and then serves
// directly as the key for query, writer and id. That is why ChangeOfHost and ListOfHost, which
// resolve a live host first, are not used.
Status GroupVariables(cli::Context& c) {
  store::Db& db = c.store();
  const std::string& group = c.args[0];
  Status named = CheckAnsibleGroupName(group);
  if (!named.ok()) return named;
  auto assignments = ReadAssignments(c.args.subspan(1));
  if (!assignments) return assignments.error();
  if (assignments->empty()) {
    cli::Listing listing = kVariableListing;
    listing.sql = store::kVariablesOfGroup;
    return ListIfHeld(db, c.out, listing, {group});
  }
  std::vector<Outcome> outcomes;
  // One transaction for all assignments: when one fails, those before it are not kept, and the
  // return below skips the confirmations gathered so far.
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    auto writer = store::HostVariableWriter::Open(db);
    if (!writer) return writer.error();
    for (const Assignment& assignment : *assignments) {
      auto set = writer->SetGroupVariable(group, assignment.key, assignment.value);
      if (!set) return set.error();
      outcomes.push_back({*set, Subject(group, assignment.key, assignment.value),
                          store::GroupVariableId(group, assignment.key)});
    }
    return Status();
  });
  if (!st.ok()) return st;
  ConfirmAll(c.out, outcomes, true);
  return Status();
}

}  // namespace korvane::inventory
