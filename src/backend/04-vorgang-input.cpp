// Reading an operation from its JSON document with a SAX reader of ours, and
// validate with its fixed order of checks (the success gate last).
#include "backend/04-vorgang-input.h"

#include <algorithm>
#include <span>

#include "json_read.h"
#include "quote.h"
#include "utf8.h"

namespace korvane {

namespace {

// Turns JSON text into a VorgangEingabe and, as a separate step, fills in default statuses and
// refuses a record that breaks a rule. ParseVorgangEingabe drives a VorgangHandler, in which
// state_ tells what the next event belongs to and field_ holds the key last looked up; texts go
// straight into the record. Parsing lets missing fields through as empty text, so validate has to
// run before a record may be booked.
bool IsMember(std::span<const std::string_view> set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// n counts from 1, the numbering PositionWhere uses too, so type faults and rule faults name the
// same line item alike.
std::string PositionError(size_t n, std::string_view rest) {
  return "position " + std::to_string(n) + ": " + std::string(rest);
}

Status validatePosition(PositionEingabe& position, size_t n) {
  // A missing art arrives as empty text, which is not in validArt, so it is refused here without a
  // check of its own.
  if (!IsMember(validArt, position.Art))
    return Status::Error(PositionError(n, "art " + Quote(position.Art) +
                                              " ungueltig (material|dienstleistung)"));
  if (position.Inhalt.empty()) return Status::Error(PositionError(n, "inhalt fehlt"));
  // Has to precede the member test: the empty text is not in validPosStatus, so an item without a
  // status would be refused.
  if (position.Status.empty()) position.Status = "offen";
  if (!IsMember(validPosStatus, position.Status))
    return Status::Error(PositionError(n, "status " + Quote(position.Status) +
                                              " ungueltig (offen|ok)"));
  return Status();
}

}  // namespace

Status validate(VorgangEingabe& eingabe) {
  // Tested before the value sets, so that a missing typ is reported as missing and not as an
  // invalid value.
  if (eingabe.Typ.empty() || eingabe.Dienst.empty() || eingabe.Admin.empty())
    return Status::Error("typ, dienst und admin sind Pflicht");
  if (!IsMember(validTyp, eingabe.Typ))
    return Status::Error("ungueltiger typ " + Quote(eingabe.Typ) +
                         " (install|update|reconfig|rechnung)");
  if (eingabe.Status.empty()) eingabe.Status = "laufend";
  if (!IsMember(validStatus, eingabe.Status))
    return Status::Error("ungueltiger status " + Quote(eingabe.Status) + " (laufend|erfolg|fehler)");
  // Counts items with status "ok" for the gate below: "offen" and "ok" give 1 and let "erfolg"
  // pass, while an empty list leaves 0 and blocks it.
  size_t done = 0;
  for (size_t i = 0; i < eingabe.Positionen.size(); ++i) {
    PositionEingabe& position = eingabe.Positionen[i];
    Status st = validatePosition(position, i + 1);
    if (!st.ok()) return st;
    if (position.Status == "ok") ++done;
  }
  // Checked only after every line item passed, so a faulty item wins.
  if (eingabe.Status == "erfolg" && done == 0)
    return Status::Error(
        "Tor vor Erfolg: status 'erfolg' braucht mindestens eine Position mit status 'ok'");
  return Status();
}

namespace {

// The order must match VorgangField, because MatchKey's index is compared with its enumerators:
// "host" is index 3, which is kHost.
constexpr std::array<std::string_view, 7> kVorgangKeys = {
    "typ", "dienst", "admin", "host", "verkaeufer", "status", "positionen"};
enum VorgangField { kTyp, kDienst, kAdmin, kHost, kVerkaeufer, kStatus, kPositionen };

// Same pairing with PositionField. Both lists share field_, so 2 means admin in the operation but
// status in a line item; state_ tells them apart.
constexpr std::array<std::string_view, 4> kPositionKeys = {"art", "inhalt", "status", "hash"};
enum PositionField { kArt, kInhalt, kPosStatus, kHash };

// Fills a VorgangEingabe from SAX events. After the first type fault every
// event is ignored, so that a syntax fault later in the text still wins.
// A repeated "positionen" list replaces the earlier one; a null keeps it.
class VorgangHandler : public SaxRecordReader,
                       public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, VorgangHandler> {
 public:
  explicit VorgangHandler(VorgangEingabe& out) : out_(out) {}

  bool Null() { return Scalar(kJsonNull, nullptr); }
  // Booleans and numbers drop their value: no field takes one, and the kind is enough for the
  // error message. Scalar reads text only for kJsonString, so nullptr is never dereferenced.
  bool Bool(bool) { return Scalar(kJsonBool, nullptr); }
  bool Int(int) { return Scalar(kJsonNumber, nullptr); }
  bool Uint(unsigned) { return Scalar(kJsonNumber, nullptr); }
  bool Int64(int64_t) { return Scalar(kJsonNumber, nullptr); }
  bool Uint64(uint64_t) { return Scalar(kJsonNumber, nullptr); }
  bool Double(double) { return Scalar(kJsonNumber, nullptr); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    std::string_view text(s, n);
    return Scalar(kJsonString, &text);
  }
  // A false from EnterContainer ends RapidJSON's parse, and Open is then not run, so state_ stays
  // unchanged.
  bool StartObject() { return EnterContainer() && Open(kJsonObject); }
  bool StartArray() { return EnterContainer() && Open(kJsonArray); }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (failed()) return true;
    // Without this, the inner key of {"extra":{"typ":"x"}} would be taken for the operation's own
    // typ.
    if (skipping()) return SkipEvent(0), true;
    std::string_view key(s, n);
    if (state_ == kInVorgang) {
      field_ = MatchKey(key, kVorgangKeys);
      if (field_ < 0) return BeginSkip(), true;
      state_ = kVorgangValue;
    } else {
      field_ = MatchKey(key, kPositionKeys);
      if (field_ < 0) return BeginSkip(), true;
      state_ = kPositionValue;
    }
    return true;
  }
  // LeaveContainer runs ahead of Close's early returns, so it pairs with EnterContainer even after
  // a type fault or inside a skipped value.
  bool EndObject(rapidjson::SizeType) { return LeaveContainer(), Close(); }
  bool EndArray(rapidjson::SizeType) { return LeaveContainer(), Close(); }

 private:
  // Where the reader stands; skipping an unknown key's value leaves it as is.
  enum State { kTop, kInVorgang, kVorgangValue, kInPositionen, kInPosition, kPositionValue, kDone };

  // Built by appending: g++ 12 at -O3 misreads "\"" + std::string(...) as an
  // overlapping copy (-Wrestrict), which breaks the Release build.
  std::string VorgangWhere() const {
    std::string where = "\"";
    where += kVorgangKeys[static_cast<size_t>(field_)];
    where += '"';
    return where;
  }
  std::string PositionWhere() const {
    // Between items the faulty one is not stored yet, so the comparison adds 1: after two items, a
    // number in third place is "position 3". Inside an item, Open has already appended it and the
    // size alone is right.
    return "position " + std::to_string(out_.Positionen.size() + (state_ == kInPositionen));
  }
  std::string PositionFieldWhere() const {
    return PositionWhere() + ": \"" + std::string(kPositionKeys[static_cast<size_t>(field_)]) +
           "\"";
  }

  bool Scalar(std::string_view kind, const std::string_view* text) {
    if (failed()) return true;
    if (skipping()) return SkipEvent(0), true;
    switch (state_) {
      case kTop:
        // A document that is only null is no type fault; the record stays empty and validate then
        // refuses it.
        if (kind != kJsonNull) TypeError("Vorgang", kJsonObject, kind);
        state_ = kDone;
        break;
      case kVorgangValue:
        state_ = kInVorgang;
        // Leaves an earlier value standing: {"typ":"install","typ":null} still yields "install".
        if (kind == kJsonNull) break;
        if (field_ == kPositionen) TypeError(VorgangWhere(), kJsonArray, kind);
        else if (kind != kJsonString) TypeError(VorgangWhere(), kJsonString, kind);
        else VorgangText() = ReplaceInvalidUtf8(*text);
        break;
      case kInPositionen:
        // A null item still takes its place in the list, so later items keep their numbers;
        // validatePosition then refuses it for its empty art.
        if (kind == kJsonNull) out_.Positionen.emplace_back();
        else TypeError(PositionWhere(), kJsonObject, kind);
        break;
      case kPositionValue:
        state_ = kInPosition;
        if (kind == kJsonNull) break;
        if (kind != kJsonString) TypeError(PositionFieldWhere(), kJsonString, kind);
        else PositionText() = ReplaceInvalidUtf8(*text);
        break;
      default:
        break;
    }
    return true;
  }

  bool Open(std::string_view kind) {
    if (failed()) return true;
    if (skipping()) return SkipEvent(+1), true;
    switch (state_) {
      case kTop:
        if (kind == kJsonObject) state_ = kInVorgang;
        else TypeError("Vorgang", kJsonObject, kind);
        break;
      case kVorgangValue:
        if (field_ != kPositionen) {
          TypeError(VorgangWhere(), kJsonString, kind);
        } else if (kind == kJsonArray) {
          out_.Positionen.clear();
          state_ = kInPositionen;
        } else {
          TypeError(VorgangWhere(), kJsonArray, kind);
        }
        break;
      case kInPositionen:
        if (kind == kJsonObject) {
          // Appended before its members arrive, because PositionText writes into the last element.
          out_.Positionen.emplace_back();
          state_ = kInPosition;
        } else {
          TypeError(PositionWhere(), kJsonObject, kind);
        }
        break;
      case kPositionValue:
        TypeError(PositionFieldWhere(), kJsonString, kind);
        break;
      default:
        break;
    }
    return true;
  }

  bool Close() {
    if (failed()) return true;
    // Balances the +1 that Open reported for the same container.
    if (skipping()) return SkipEvent(-1), true;
    switch (state_) {
      // The kind of bracket need not be passed in: RapidJSON has already matched the pairs, so
      // state_ alone tells which container ends.
      case kInPosition: state_ = kInPositionen; break;
      case kInPositionen: state_ = kInVorgang; break;
      default: state_ = kDone; break;
    }
    return true;
  }

  std::string& VorgangText() {
    switch (field_) {
      case kTyp: return out_.Typ;
      case kDienst: return out_.Dienst;
      case kAdmin: return out_.Admin;
      case kHost: return out_.Host;
      case kVerkaeufer: return out_.Verkaeufer;
      // Stands for kStatus; kPositionen cannot get here, since Scalar reports a type fault for it
      // first.
      default: return out_.Status;
    }
  }

  std::string& PositionText() {
    // back() is valid because kPositionValue is reached only through an item that Open has
    // appended.
    PositionEingabe& position = out_.Positionen.back();
    switch (field_) {
      case kArt: return position.Art;
      case kInhalt: return position.Inhalt;
      case kPosStatus: return position.Status;
      default: return position.Hash;
    }
  }

  VorgangEingabe& out_;
  State state_ = kTop;
  // Negative until a key matches and again after an unknown key; it serves as an index only in
  // states entered after a match.
  int field_ = -1;
};

}  // namespace

Result<VorgangEingabe> ParseVorgangEingabe(std::string_view text) {
  VorgangEingabe eingabe;
  VorgangHandler handler(eingabe);
  rapidjson::ParseResult result = ParseWholeText(text, handler);
  // The handler lets parsing go on after a type fault, so a successful parse result alone does not
  // prove the record good. On a fault the partly filled record is dropped.
  if (auto fault = handler.Fault(result)) return Fail(*fault);
  return eingabe;
}

}  // namespace korvane
