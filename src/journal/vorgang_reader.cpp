// The operation's JSON reader: a state table over the shared event reader.
// A repeated "positionen" list replaces the earlier one; a null keeps it.
#include "journal/vorgang_reader.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/json_read.h"
#include "base/key_match.h"
#include "base/utf8.h"

namespace korvane::journal {

namespace {

// The order must match VorgangField: the index of a matched key becomes field_ and is compared
// with the enum, so "von_artikel" at index 7 is kVonArtikel.
constexpr std::array<std::string_view, 9> kVorgangKeys = {
    "typ",    "dienst",     "admin",       "host",        "verkaeufer",
    "status", "positionen", "von_artikel", "nach_artikel"};
enum VorgangField {
  kTyp,
  kDienst,
  kAdmin,
  kHost,
  kVerkaeufer,
  kStatus,
  kPositionen,
  kVonArtikel,
  kNachArtikel
};

constexpr std::array<std::string_view, 6> kPositionKeys = {"art",  "inhalt",  "status",
                                                           "hash", "artikel", "aktion"};
// Same order as kPositionKeys. Both enums share field_, so a number means something only together
// with state_: 5 is kStatus in an operation and kPosAktion in an item.
enum PositionField { kArt, kInhalt, kPosStatus, kHash, kPosArtikel, kPosAktion };

constexpr std::string_view kObject = JsonKindName(JsonKind::kObject);
constexpr std::string_view kArray = JsonKindName(JsonKind::kArray);
constexpr std::string_view kString = JsonKindName(JsonKind::kString);

// Each key moves the reader to a value state, and the value moves it back or one level down. For
// {"typ":"update","positionen":[{"art":"material"}]} the states are kTop, kInVorgang,
// kVorgangValue, kInVorgang, kVorgangValue, kInPositionen, kInPosition, kPositionValue,
// kInPosition, kInPositionen, kInVorgang, kDone.
class VorgangReader : public JsonEventReader<VorgangReader> {
 public:
  VorgangReader(VorgangInput& out, std::vector<UnknownKey>* unknown)
      : out_(out), unknown_(unknown) {}

  void OnScalar(const JsonScalar& value) {
    const bool null = value.kind == JsonKind::kNull;
    switch (state_) {
      case kTop:
        // A bare null is no type error; it leaves the input empty, which Validate then refuses for
        // its missing required fields.
        if (!null) TypeError("Vorgang", kObject, value.kind);
        state_ = kDone;
        break;
      case kVorgangValue:
        state_ = kInVorgang;
        // A null keeps what an earlier duplicate key set: "typ":"install" followed by "typ":null
        // stays "install".
        if (null) break;
        if (field_ == kPositionen)
          TypeError(VorgangWhere(), kArray, value.kind);
        else if (value.kind != JsonKind::kString)
          TypeError(VorgangWhere(), kString, value.kind);
        else
          VorgangText() = ReplaceInvalidUtf8(value.text);
        break;
      case kInPositionen:
        // A null element still becomes an empty item, so later items keep their numbers and
        // Validate reports this one for its art.
        if (null)
          out_.positionen.emplace_back();
        else
          TypeError(PositionWhere(), kObject, value.kind);
        break;
      case kPositionValue:
        state_ = kInPosition;
        if (null) break;
        if (value.kind != JsonKind::kString)
          TypeError(PositionFieldWhere(), kString, value.kind);
        else
          PositionText() = ReplaceInvalidUtf8(value.text);
        break;
      default: break;
    }
  }

  void OnStart(JsonKind kind) {
    switch (state_) {
      case kTop:
        if (kind == JsonKind::kObject)
          state_ = kInVorgang;
        else
          TypeError("Vorgang", kObject, kind);
        break;
      case kVorgangValue:
        if (field_ != kPositionen) {
          TypeError(VorgangWhere(), kString, kind);
        } else if (kind == JsonKind::kArray) {
          // The unknown keys noted inside the earlier list go with its items, as their positions
          // would now point at other items or none. Position 0 marks the operation's own keys,
          // which stay.
          out_.positionen.clear();
          if (unknown_)
            std::erase_if(*unknown_, [](const UnknownKey& k) { return k.position > 0; });
          state_ = kInPositionen;
        } else {
          TypeError(VorgangWhere(), kArray, kind);
        }
        break;
      case kInPositionen:
        if (kind == JsonKind::kObject) {
          // Appended at the opening brace, so that back() is the item being read and size() its
          // number counted from 1.
          out_.positionen.emplace_back();
          state_ = kInPosition;
        } else {
          TypeError(PositionWhere(), kObject, kind);
        }
        break;
      case kPositionValue: TypeError(PositionFieldWhere(), kString, kind); break;
      default: break;
    }
  }

  void OnKey(std::string_view key) {
    if (state_ == kInVorgang) {
      field_ = MatchKey(key, kVorgangKeys);
      // state_ stays kInVorgang, so after the skipped value the next key is matched against the
      // same table.
      if (field_ < 0) return Unknown(0, key, kVorgangKeys);
      state_ = kVorgangValue;
    } else {
      field_ = MatchKey(key, kPositionKeys);
      if (field_ < 0) return Unknown(out_.positionen.size(), key, kPositionKeys);
      state_ = kPositionValue;
    }
  }

  void OnEnd(JsonKind) {
    switch (state_) {
      case kInPosition: state_ = kInPositionen; break;
      case kInPositionen: state_ = kInVorgang; break;
      default: state_ = kDone; break;
    }
  }

 private:
  // Where the reader stands; skipping an unknown key's value leaves it as is.
  enum State { kTop, kInVorgang, kVorgangValue, kInPositionen, kInPosition, kPositionValue, kDone };

  // The key is noted and its value skipped.
  template <size_t N>
  void Unknown(size_t position, std::string_view key,
               const std::array<std::string_view, N>& fields) {
    // Must come before the early return: the value has to be skipped even when the caller collects
    // no unknown keys.
    SkipValue();
    if (!unknown_) return;
    const int near = NearKey(key, fields);
    unknown_->push_back({position, std::string(key),
                         near < 0 ? std::string_view() : fields[static_cast<size_t>(near)]});
  }

  // Built by appending: g++ 12 at -O3 misreads "\"" + std::string(...) as an
  // overlapping copy (-Wrestrict).
  std::string VorgangWhere() const {
    std::string where = "\"";
    where += kVorgangKeys[static_cast<size_t>(field_)];
    where += '"';
    return where;
  }
  std::string PositionWhere() const {
    // In kInPositionen the offending element has not been appended yet, so it is one past the
    // size: a bare 5 after two items is position 3. Inside the second item the size is already 2.
    return "position " + std::to_string(out_.positionen.size() + (state_ == kInPositionen));
  }
  std::string PositionFieldWhere() const {
    std::string where = PositionWhere();
    where += ": \"";
    where += kPositionKeys[static_cast<size_t>(field_)];
    where += '"';
    return where;
  }

  // The default stands for kStatus; kPositionen never gets here because OnScalar reports it as a
  // type error first.
  std::string& VorgangText() {
    switch (field_) {
      case kTyp: return out_.typ;
      case kDienst: return out_.dienst;
      case kAdmin: return out_.admin;
      case kHost: return out_.host;
      case kVerkaeufer: return out_.verkaeufer;
      case kVonArtikel: return out_.von_artikel;
      case kNachArtikel: return out_.nach_artikel;
      default: return out_.status;
    }
  }

  // Needs an item in the list, which holds because kPositionValue is reached only after OnStart
  // appended one.
  std::string& PositionText() {
    PositionInput& position = out_.positionen.back();
    switch (field_) {
      case kArt: return position.art;
      case kInhalt: return position.inhalt;
      case kPosStatus: return position.status;
      case kPosArtikel: return position.artikel;
      case kPosAktion: return position.aktion;
      default: return position.hash;
    }
  }

  VorgangInput& out_;
  // May be null; unknown keys are then skipped without being noted.
  std::vector<UnknownKey>* unknown_;
  State state_ = kTop;
  // Indexes a key table only in the two value states; it is negative after a key that matched
  // nothing.
  int field_ = -1;
};

}  // namespace

Result<VorgangInput> ParseVorgangInput(std::string_view text, std::vector<UnknownKey>* unknown) {
  VorgangInput input;
  VorgangReader reader(input, unknown);
  // Held in a local because the parser reads through a view of it; without a replacement the
  // caller's text is parsed directly.
  const std::optional<std::string> patched = ReplaceLoneSurrogateEscapes(text);
  rapidjson::ParseResult result = ParseWholeText(patched ? *patched : text, reader);
  // On a fault the partly filled input is dropped, but unknown keys noted so far remain in the
  // caller's vector.
  if (auto fault = reader.Fault(result)) return Fail(*fault);
  return input;
}

}  // namespace korvane::journal
