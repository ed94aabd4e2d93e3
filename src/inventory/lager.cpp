// Recording, listing, retiring and recognising stored items.
#include "inventory/lager.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "base/quote.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "inventory/change.h"
#include "inventory/file_digest.h"
#include "store/artikel_queries.h"
#include "store/ids.h"
#include "store/lager_queries.h"

namespace korvane::inventory {

namespace {

// The titles stand in the order of the columns in ListLager's kText, with DATEN over daten_bytes.
// A column added to one has to be added to the other, and to the pair for retired items, which
// ends in STILLGELEGT and geloescht_am.
constexpr std::string_view kLagerHeader =
    "ID\tDIENST\tVERSION\tSPEICHER_ART\tHASH\tGROESSE\tVERWEIS\tDATEN\n";
constexpr std::string_view kLagerHeaderWithRetired =
    "ID\tDIENST\tVERSION\tSPEICHER_ART\tHASH\tGROESSE\tVERWEIS\tDATEN\tSTILLGELEGT\n";
constexpr std::string_view kKeineLagereintraege = "(keine Lagereintraege)\n";
constexpr size_t kHashChars = 16;  // of a hash in text lines

// The words of lager add sorted: the flags with their values, and the rest
// in order.
struct AddWords {
  // Views into the caller's words, so an AddWords must not outlive c.args.
  std::vector<std::string_view> positional;
  std::optional<std::string_view> hash;
  std::optional<std::string_view> groesse;
  bool daten = false;
};

// nullopt when a flag lacks its value.
std::optional<AddWords> SortAddWords(cli::Words words) {
  AddWords sorted;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == kLagerDatenWord) {
      sorted.daten = true;
    } else if (word == kLagerHashWord || word == kLagerGroesseWord) {
      // A flag takes the next word whatever it looks like: "--hash --daten" makes "--daten" the
      // hash, which RecordedOf then rejects. As the last word a flag has no value, and this test
      // comes before the ++i that would read past the end. A repeated flag keeps its last value.
      if (i + 1 == words.size()) return std::nullopt;
      (word == kLagerHashWord ? sorted.hash : sorted.groesse) = words[++i];
    } else {
      sorted.positional.push_back(word);
    }
  }
  return sorted;
}

Result<int64_t> ParseGroesse(std::string_view text) {
  int64_t value = -1;
  const char* end = text.data() + text.size();
  // from_chars takes no leading blank or plus sign and reports overflow as an error. It stops at
  // the first character that does not fit, so "12k" is caught by stop != end; it does accept "-5",
  // which value < 0 rejects. "0" is valid.
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < 0) {
    return Fail("groesse " + Quote(text) + " ungueltig (Anzahl Bytes)");
  }
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower;
}

// What lager add records: the hash, the size (nullopt: unknown) and the
// bytes when they are kept.
struct Recorded {
  std::string hash;
  std::optional<int64_t> groesse;
  std::optional<std::string> daten;
};

Result<Recorded> RecordedOf(const AddWords& words) {
  if (words.hash) {
    if (words.daten) return Fail("--daten braucht eine Datei, nicht --hash");
    if (!IsSha256Hex(*words.hash)) {
      return Fail("hash " + Quote(*words.hash) + " ungueltig (64 Hexziffern, SHA-256)");
    }
    // Lowered so that the same hash typed in capitals yields the same stored text.
    Recorded recorded{Lower(*words.hash), std::nullopt, std::nullopt};
    if (words.groesse) {
      auto groesse = ParseGroesse(*words.groesse);
      if (!groesse) return Fail(groesse.error());
      recorded.groesse = *groesse;
    }
    return recorded;
  }
  // With a file the size comes from the file itself, so a given one is refused.
  if (words.groesse) return Fail("--groesse nur mit --hash");
  // positional[3] exists because AddLager asks for four positional words when there is no hash.
  auto digest = DigestFile(words.positional[3], words.daten);
  if (!digest) return Fail(digest.error());
  Recorded recorded{std::move(digest->sha256), digest->size, std::nullopt};
  if (words.daten) recorded.daten = std::move(digest->bytes);
  return recorded;
}

Status InsertLager(store::Db& db, const std::string& id, const std::string& artikel_id,
                   std::string_view speicher_art, std::string_view verweis,
                   const Recorded& recorded) {
  auto stmt = db.Prepare(
      "INSERT INTO lager (id,artikel_id,speicher_art,daten,verweis,hash,groesse)\n"
      "\t\t\tVALUES (?,?,?,?,?,?,?)");
  if (!stmt) return stmt.error();
  const std::optional<int64_t>& groesse = recorded.groesse;
  // BindAll first puts NULL in the place of daten, the fourth parameter; BindBlob then replaces it
  // when bytes are kept. The other order would lose the bytes.
  Status st =
      stmt->BindAll({id, artikel_id, speicher_art, std::nullopt, store::NullIf(verweis),
                     recorded.hash, groesse ? store::Param(*groesse) : store::Param(std::nullopt)});
  if (st.ok() && recorded.daten) st = stmt->BindBlob(4, *recorded.daten);
  if (st.ok()) st = stmt->Run();
  return st;
}

// "<dienst> <version> <hash's beginning>" of the item id.
Result<std::string> SubjectOf(store::Db& db, const std::string& id) {
  auto stmt = db.Prepare(store::kLagerSubjectById, {id});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail("kein Lagereintrag mit id " + Quote(id));
  std::string subject(stmt->ColumnText(0));
  subject += ' ';
  subject += stmt->ColumnText(1).substr(0, kHashChars);
  return subject;
}

}  // namespace

Status AddLager(cli::Context& c) {
  store::Db& db = c.store();
  const std::optional<AddWords> words = SortAddWords(c.args);
  // Without a hash the fourth positional word is the file; with one it drops out, and three are
  // enough.
  if (!words || words->positional.size() < (words->hash ? 3u : 4u)) return c.Usage();
  const std::vector<std::string_view>& positional = words->positional;
  // The article is looked up before the file is read, so a mistyped one fails without hashing a
  // possibly large file.
  auto artikel_id = store::FindLiveArtikel(db, positional[0], positional[1]);
  if (!artikel_id) return artikel_id.error();
  auto recorded = RecordedOf(*words);
  if (!recorded) return recorded.error();
  // The index depends on the form: in "app 1.0 iso f.iso link" the verweis is word 4, in "app 1.0
  // iso --hash <hex> link" it is word 3, since the flag and its value are already taken out. If it
  // is missing, an empty view goes on to NullIf.
  const size_t verweis_at = words->hash ? 3 : 4;
  const std::string_view verweis =
      verweis_at < positional.size() ? positional[verweis_at] : std::string_view();
  const std::string id = store::NewId();
  Status st = InsertLager(db, id, *artikel_id, positional[2], verweis, *recorded);
  if (!st.ok()) return st;
  std::string subject = store::ArtikelAddress(positional[0], positional[1]);
  subject += ' ';
  subject += recorded->hash.substr(0, kHashChars);
  cli::Confirm(c.out, "Lagereintrag angelegt: ", subject, store::ShortId(id));
  return Status();
}

Status ListLager(cli::Context& c) {
  static constexpr cli::TextColumn kText[] = {{"id", 12},       {"dienst"},           {"version"},
                                              {"speicher_art"}, {"hash", kHashChars}, {"groesse"},
                                              {"verweis"},      {"daten_bytes"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {
      {"id", 12},  {"dienst"},  {"version"},     {"speicher_art"}, {"hash", kHashChars},
      {"groesse"}, {"verweis"}, {"daten_bytes"}, {"geloescht_am"}};
  const cli::ListingWords words = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(words, c.err);
  return cli::ListPlainOrRecords(c.store(), c.out, words, store::kLagerListing,
                                 {store::kLagerRecords, kLagerHeader, kKeineLagereintraege, kText},
                                 {store::kLagerRecordsWithRetired, kLagerHeaderWithRetired,
                                  kKeineLagereintraege, kTextWithRetired});
}

Status RemoveLager(cli::Context& c) {
  store::Db& db = c.store();
  std::string subject;
  // RetireOne is given a finder that resolves the id's beginning to one item and also fills
  // subject, so the name is read before the item is marked deleted. An error from either step is
  // returned in place of an id, and subject is used only after RetireOne has succeeded.
  auto id = RetireOne(db, "lager", [&]() -> Result<std::string> {
    auto found = store::FindOneByIdPrefix(db, store::kLagerByIdPrefix, "lager", c.args[0]);
    if (!found) return found;
    auto named = SubjectOf(db, *found);
    if (!named) return Fail(named.error());
    subject = std::move(*named);
    return found;
  });
  if (!id) return id.error();
  cli::Confirm(c.out, "Lagereintrag entfernt: ", subject, store::ShortId(*id));
  return Status();
}

Status CheckLagerFile(cli::Context& c) {
  store::Db& db = c.store();
  const std::string& path = c.args[0];
  auto digest = DigestFile(path, false);
  if (!digest) return digest.error();
  auto stmt = db.Prepare(store::kLagerByHash, {digest->sha256});
  if (!stmt) return stmt.error();
  // The lines are collected before they are written, so an error in a later row prints none of
  // them.
  std::string lines;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return row.error();
    if (!*row) break;
    lines += path;
    lines += ": ";
    lines += stmt->ColumnText(1);
    lines += ' ';
    lines += stmt->ColumnText(2);
    lines += " (lager ";
    lines += store::ShortId(stmt->ColumnText(0));
    lines += ", ";
    lines += stmt->ColumnText(3);
    lines += ", ";
    lines += stmt->ColumnText(4);
    lines += ")\n";
  }
  // An unknown file is an answer, not an error: its line goes to the normal output, the returned
  // status is still that of the write, and exit_status tells a script the difference.
  if (lines.empty()) {
    lines = path + ": unbekannt (sha256 " + digest->sha256 + ")\n";
    c.exit_status = kUnbekannteDatei;
  }
  return c.out.Write(lines);
}

}  // namespace korvane::inventory
