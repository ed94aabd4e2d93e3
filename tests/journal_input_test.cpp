// Operation input: documents run through AddVorgang against a fresh store,
// each with the one message it must give, and what the reader fills in.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/io.h"
#include "journal/booking.h"
#include "journal/vorgang_input.h"
#include "journal/vorgang_reader.h"
#include "store/migrate.h"
#include "store/open.h"
#include "support/cli.h"
#include "support/temp_dir.h"

namespace korvane::journal {
namespace {

// One document and the outcome AddVorgang must give for it. An empty message does double duty as
// the mark of success, so a case that expects a refusal has to carry the full text.
struct InputCase {
  // Becomes the last part of the test name, so gtest needs it unique within the suite and made of
  // letters, digits or underscores.
  const char* name;
  // A std::string rather than a C string, because some documents contain NUL bytes that must count
  // towards the length.
  std::string input;
  std::string message;  // empty: booked
};

// gtest finds this overload through the namespace of the argument, so it must stay next to the
// type. It labels a failure with the case name instead of a dump of the struct.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// The three required fields, valid; cases append to them.
const std::string kHead = R"("typ":"install","dienst":"nginx","admin":"jo")";
// The rest is pasted directly after the last required field, so it must be empty or start with a
// comma. Doc("") is 47 bytes long, kHead's 45 and two braces; the byte positions expected for
// trailing text depend on that, so changing kHead shifts them.
std::string Doc(const std::string& rest) { return "{" + kHead + rest + "}"; }
// Unlike Doc this adds no fields, so the argument is the complete list and starts without a comma.
std::string Item(const std::string& fields) { return "{" + fields + "}"; }

// Expected both for no items at all and for items that are all open. A single item with status ok
// lifts it, and status fehler is booked without any items.
const std::string kGate =
    "Tor vor Erfolg: status 'erfolg' braucht mindestens eine Position mit status 'ok'";

// Each document meets its own store, so the order of the cases is free. Where a document has
// several faults, the expected message fixes which check comes first: required fields, typ,
// status, then the items in turn (art, inhalt, status), and the gate last.
std::vector<InputCase> Cases() {
  // Both item texts are kept without braces so that a case can append another field before Item
  // closes them.
  const std::string ok = R"("art":"material","inhalt":"x","status":"ok")";
  // Has no status on purpose: GateWithOpenItems puts it beside an item marked offen, and neither
  // may satisfy the gate.
  const std::string open = R"("art":"material","inhalt":"x")";
  // Byte positions in the messages count from 0. In {"typ":1,"dienst":} the closing brace where a
  // value should stand is byte 18, and the wrong type of typ at byte 7 goes unmentioned because
  // syntax faults win. In the case of a blank and {} after Doc(""), the blank is byte 47 and the
  // fault is put at byte 48, so white space after the value is accepted. For input of white space
  // alone the position is the end, 3 for three characters.
  return {
      // Order of precedence in Validate.
      {"EmptyObject", "{}", "typ, dienst und admin sind Pflicht"},
      {"TopNull", " null ", "typ, dienst und admin sind Pflicht"},
      {"EmptyAdminBeatsTypAndStatus", R"({"typ":"x","dienst":"d","admin":"","status":"y"})",
       "typ, dienst und admin sind Pflicht"},
      {"EmptyDienstBeatsTyp", R"({"typ":"x","admin":"a"})", "typ, dienst und admin sind Pflicht"},
      {"TypBeatsStatus", R"({"typ":"Install","dienst":"d","admin":"a","status":"y"})",
       R"(ungueltiger typ "Install" (install|update|reconfig|rechnung))"},
      {"TypWithLeadingBlank", R"({"typ":" install","dienst":"d","admin":"a"})",
       R"(ungueltiger typ " install" (install|update|reconfig|rechnung))"},
      {"StatusCapitalised", Doc(R"(,"status":"Laufend")"),
       R"(ungueltiger status "Laufend" (laufend|erfolg|fehler))"},
      {"StatusBeatsItems", Doc(R"(,"status":"x","positionen":[{}])"),
       R"(ungueltiger status "x" (laufend|erfolg|fehler))"},
      {"ItemWithoutArtAndInhalt", Doc(R"(,"positionen":[{}])"),
       R"(position 1: art "" ungueltig (material|dienstleistung))"},
      {"NullItem", Doc(R"(,"positionen":[null])"),
       R"(position 1: art "" ungueltig (material|dienstleistung))"},
      {"InhaltBeatsItemStatus",
       Doc(R"(,"positionen":[{"art":"material","inhalt":"","status":"x"}])"),
       "position 1: inhalt fehlt"},
      {"SecondItemArtCapitalised",
       Doc(R"(,"positionen":[)" + Item(open) + R"(,{"art":"Material","inhalt":"y"}])"),
       R"(position 2: art "Material" ungueltig (material|dienstleistung))"},
      {"ItemStatusCapitalised",
       Doc(R"(,"positionen":[{"art":"material","inhalt":"x","status":"OK"}])"),
       R"(position 1: status "OK" ungueltig (offen|ok))"},
      {"GateWithoutItems", Doc(R"(,"status":"erfolg")"), kGate},
      {"GateWithOpenItems",
       Doc(R"(,"status":"erfolg","positionen":[)" + Item(open) + "," +
           Item(open + R"(,"status":"offen")") + "]"),
       kGate},
      {"ItemFaultBeatsGate",
       Doc(R"(,"status":"erfolg","positionen":[)" + Item(ok) + R"(,{"art":"x","inhalt":"y"}])"),
       R"(position 2: art "x" ungueltig (material|dienstleistung))"},
      // The %q form of odd values.
      {"QuoteAndBackslash", R"({"typ":"a\"b\\c","dienst":"d","admin":"a"})",
       R"(ungueltiger typ "a\"b\\c" (install|update|reconfig|rechnung))"},
      {"ControlCharacters", R"({"typ":"a\tb\nc\u001b","dienst":"d","admin":"a"})",
       R"(ungueltiger typ "a\tb\nc\x1b" (install|update|reconfig|rechnung))"},
      {"NonAsciiLettersUnchanged", Doc(R"(,"status":"Grüße")"),
       R"(ungueltiger status "Grüße" (laufend|erfolg|fehler))"},
      {"InvalidUtf8BecomesReplacementChar", "{" + kHead + ",\"status\":\"a\xff\"}",
       "ungueltiger status \"a\xEF\xBF\xBD\" (laufend|erfolg|fehler)"},
      // Passing documents.
      {"NoStatus", Doc(""), ""},
      {"EmptyStatus", Doc(R"(,"status":"")"), ""},
      {"GateWithOneOkAmongOpen",
       Doc(R"(,"status":"erfolg","positionen":[)" + Item(open) + "," + Item(ok) + "," + Item(open) +
           "]"),
       ""},
      {"FehlerWithoutItems", Doc(R"(,"status":"fehler")"), ""},
      {"AnyHash", Doc(R"(,"positionen":[{"art":"dienstleistung","inhalt":"x","hash":"\u0000 ?"}])"),
       ""},
      {"KeysInOtherCase", R"({"TYP":"install","Dienst":"d","ADMIN":"a"})", ""},
      {"UnknownKeysSkipped",
       Doc(R"(,"kommentar":{"typ":1,"a":[1,{"b":[]}]},"positionen":[{"x":[{}],"art":"material","inhalt":"i"}])"),
       ""},
      {"NullPositionen", Doc(R"(,"positionen":null)"), ""},
      // The reader's faults, wrapped by the booking.
      {"NumberForText", R"({"typ":1})", R"(JSON ungueltig: "typ": Text erwartet, Zahl gefunden)"},
      {"ObjectForText", Doc(R"(,"host":{})"),
       R"(JSON ungueltig: "host": Text erwartet, Objekt gefunden)"},
      {"ObjectForPositionen", Doc(R"(,"positionen":{})"),
       R"(JSON ungueltig: "positionen": Liste erwartet, Objekt gefunden)"},
      {"TextAsItem", Doc(R"(,"positionen":[null,"x"])"),
       "JSON ungueltig: position 2: Objekt erwartet, Text gefunden"},
      {"BoolInItem", Doc(R"(,"positionen":[{"hash":true}])"),
       R"(JSON ungueltig: position 1: "hash": Text erwartet, Wahrheitswert gefunden)"},
      {"TopLevelList", "[]", "JSON ungueltig: Vorgang: Objekt erwartet, Liste gefunden"},
      {"TopLevelText", "\"x\"", "JSON ungueltig: Vorgang: Objekt erwartet, Text gefunden"},
      {"SyntaxFaultBeatsEarlierTypeFault", R"({"typ":1,"dienst":})",
       "JSON ungueltig: ungueltiger Wert (Byte 18)"},
      {"TrailingObject", Doc("") + " {}",
       "JSON ungueltig: weiterer Text nach dem JSON-Wert (Byte 48)"},
      {"TrailingCharacter", Doc("") + "\nx",
       "JSON ungueltig: weiterer Text nach dem JSON-Wert (Byte 48)"},
      {"EmptyInput", "", "JSON ungueltig: leere Eingabe (Byte 0)"},
      {"WhiteSpaceOnly", " \n\t", "JSON ungueltig: leere Eingabe (Byte 3)"},
      {"ByteOrderMark", "\xEF\xBB\xBF" + Doc(""), "JSON ungueltig: ungueltiger Wert (Byte 0)"},
      {"DeepNesting", std::string(100000, '['), "JSON ungueltig: zu tief verschachtelt (Byte 513)"},
      // A NUL byte is text like any other: it neither ends the input nor
      // hides what follows it.
      {"NulAfterValue", Doc("") + std::string("\0{\"garbage", 10),
       "JSON ungueltig: weiterer Text nach dem JSON-Wert (Byte 47)"},
      {"NulAloneAfterValue", Doc("") + " " + std::string(1, '\0'),
       "JSON ungueltig: weiterer Text nach dem JSON-Wert (Byte 48)"},
      {"NulBeforeValue", std::string(1, '\0') + Doc(""),
       "JSON ungueltig: ungueltiger Wert (Byte 0)"},
      {"NulInText", "{\"typ\":\"a" + std::string(1, '\0') + "\"}",
       "JSON ungueltig: Text: schliessendes Anfuehrungszeichen fehlt (Byte 9)"},
      // An escaped surrogate without its partner is one U+FFFD, like any
      // other text that cannot be decoded.
      {"LoneHighSurrogate", R"({"typ":"\ud800","dienst":"d","admin":"a"})",
       "ungueltiger typ \"\xEF\xBF\xBD\" (install|update|reconfig|rechnung)"},
      {"LoneLowSurrogate", R"({"typ":"\uDC00","dienst":"d","admin":"a"})",
       "ungueltiger typ \"\xEF\xBF\xBD\" (install|update|reconfig|rechnung)"},
      {"TwoHighSurrogates", R"({"typ":"\ud800\uDBFFx","dienst":"d","admin":"a"})",
       "ungueltiger typ \"\xEF\xBF\xBD\xEF\xBF\xBDx\" (install|update|reconfig|rechnung)"},
      {"HighSurrogateBeforeOtherEscape",
       R"({"typ":"\ud800\u0041\ud83d\ude00","dienst":"d","admin":"a"})",
       "ungueltiger typ \"\xEF\xBF\xBD"
       "A\xF0\x9F\x98\x80\" (install|update|reconfig|rechnung)"},
      {"LowBeforeHighIsNoPair", R"({"typ":"\udc00\ud800","dienst":"d","admin":"a"})",
       "ungueltiger typ \"\xEF\xBF\xBD\xEF\xBF\xBD\" (install|update|reconfig|rechnung)"},
      {"EscapedBackslashIsNoEscape", R"({"typ":"\\ud800","dienst":"d","admin":"a"})",
       R"(ungueltiger typ "\\ud800" (install|update|reconfig|rechnung))"},
      {"LoneSurrogateInKey", R"({"\ud800":1,)" + kHead + "}", ""},
      {"HighSurrogateBeforeCutEscape", R"({"typ":"\ud800\u00"})",
       "JSON ungueltig: Text: ungueltige \\u-Folge (Byte 14)"},
  };
}

// A fresh, migrated store for each document.
class FreshStoreTest : public ::testing::Test {
 protected:
  // gtest calls this before every single parameter, so no case sees rows booked by another. A
  // failed ASSERT here also keeps the test body from running.
  void SetUp() override {
    auto db = store::Open(dir_ / "korvane.db", store::Mode::kShared);
    ASSERT_TRUE(db) << db.error().message();
    // Db is moved out of the result, so the check above has to come first.
    db_ = std::move(*db);
    // The tables must exist before AddVorgang writes to them and before Count reads them.
    ASSERT_TRUE(store::Migrate(db_, store::SchemaFiles()).status.ok());
  }

  // The table name is joined into the SQL because a parameter cannot stand for an identifier;
  // callers pass literals only.
  int64_t Count(const char* table) {
    auto stmt = db_.Prepare(std::string("SELECT count(*) FROM ") + table);
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and only compile in
    // void functions. The && keeps Step from running on a statement that failed to prepare.
    EXPECT_TRUE(stmt && stmt->Step().value_or(false));
    // -1 matches none of the expected counts, so a failed prepare cannot pass for an empty table.
    return stmt ? stmt->ColumnInt64(0) : -1;
  }

  // Declared before db_ because members are destroyed in reverse order: the store goes first,
  // while its directory object still exists.
  test::TempDir dir_;
  store::Db db_;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time beside the one from FreshStoreTest and make the base ambiguous.
class VorgangInputTest : public FreshStoreTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(VorgangInputTest, GivesItsMessage) {
  const InputCase& c = GetParam();
  StringInStream in(c.input);
  StringOutStream out, err;
  // What lands in err is not compared here, although UnknownKeysSkipped has keys that cause
  // warnings; UnknownKeyTest checks that stream.
  Status st = AddVorgang(db_, in, out, err);
  if (c.message.empty()) {
    EXPECT_TRUE(st.ok()) << st.message();
    // Only the start is compared, because the id that follows is not known in advance.
    EXPECT_TRUE(out.text().starts_with("Vorgang gebucht: ")) << out.text();
    EXPECT_EQ(Count("vorgang"), 1);
  } else {
    EXPECT_EQ(st.message(), c.message);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(Count("vorgang"), 0);
    // Items are counted as well, since a document can hold a valid item ahead of the faulty one,
    // as in ItemFaultBeatsGate; that first item must not stay behind.
    EXPECT_EQ(Count("vorgang_position"), 0);
  }
}

// The last argument names each test after its case, giving
// Documents/VorgangInputTest.GivesItsMessage/EmptyObject; without it gtest would number them, and
// the numbers would shift with every inserted case.
INSTANTIATE_TEST_SUITE_P(Documents, VorgangInputTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A key that names no field is skipped as before, but said on the error
// stream, with the field it is nearest to within two edits.
struct WarningCase {
  const char* name;
  std::string input;
  // Compared as a whole, so the lines must come in the order of the output, and an empty string
  // demands silence.
  std::string warnings;  // the error stream
  // The leading blank and parenthesis tell the two kinds apart: a text starting with them is the
  // end of a confirmation, while anything else is taken as the error message.
  std::string result;    // the confirmation after the short id, else the error message
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

// Distance ignores letter case and counts single-letter edits, so swapped neighbours cost two:
// hots is still near host, and amdin near admin. Keys are compared only with the fields of their
// own level: a at the top gets no hint, although the item field art is just two insertions away.
std::vector<WarningCase> WarningCases() {
  const std::string item = R"("art":"material","inhalt":"x")";
  // Builds one expected line; an empty near leaves out the hint. For "position 2: ", hsah and hash
  // it gives: warnung: position 2: unbekannter Schluessel "hsah" ignoriert (meinten Sie "hash"?).
  // The key is inserted as it stands, so a case with special characters must pass it already
  // escaped.
  auto warning = [](const std::string& where, const std::string& key, const std::string& near) {
    return "warnung: " + where + "unbekannter Schluessel \"" + key + "\" ignoriert" +
           (near.empty() ? "" : " (meinten Sie \"" + near + "\"?)") + "\n";
  };
  // The two cases on choosing a field work out like this: hast is one edit from hash but two from
  // art, so the nearer hash wins. hat is two edits from both, and the tie goes to art, the earlier
  // field. In the same way TOS is two from typ and two from host, and typ is named.
  return {
      {"TyposBookedWithoutTheirFields",
       Doc(R"(,"hots":"web-01","stauts":"erfolg","postionen":[{)" + item + "}]"),
       warning("", "hots", "host") + warning("", "stauts", "status") +
           warning("", "postionen", "positionen"),
       " (0 Position(en), status=laufend)\n"},
      {"NearNoField", Doc(R"(,"kommentar":"x","a":{"typ":1})"),
       warning("", "kommentar", "") + warning("", "a", ""), " (0 Position(en), status=laufend)\n"},
      {"KeysInOtherCaseAreNoTypos", R"({"TYP":"install","Dienst":"d","ADMIN":"a"})", "",
       " (0 Position(en), status=laufend)\n"},
      {"InItemsByTheirNumber",
       Doc(R"(,"positionen":[{)" + item + "},{" + item + R"(,"Inhalt":"y","hsah":"h"},{)" + item +
           R"(,"x":1}])"),
       warning("position 2: ", "hsah", "hash") + warning("position 3: ", "x", ""),
       " (3 Position(en), status=laufend)\n"},
      {"TheNearestFieldNotTheFirst", Doc(R"(,"positionen":[{)" + item + R"(,"hast":"h"}])"),
       warning("position 1: ", "hast", "hash"), " (1 Position(en), status=laufend)\n"},
      {"EquallyNearTheEarlierFieldLettersOfEitherCase",
       Doc(R"(,"TOS":"x","positionen":[{)" + item + R"(,"hat":"h"}])"),
       warning("", "TOS", "typ") + warning("position 1: ", "hat", "art"),
       " (1 Position(en), status=laufend)\n"},
      {"KeyQuotedWithEscapes", Doc(R"(,"ty\"p":"x","\u001b":1)"),
       warning("", R"(ty\"p)", "typ") + warning("", R"(\x1b)", ""),
       " (0 Position(en), status=laufend)\n"},
      {"ReplacedListIsNotReported",
       Doc(R"(,"positionen":[{"hsah":"h"}],"postionen":1,"positionen":[{)" + item + "}]"),
       warning("", "postionen", "positionen"), " (1 Position(en), status=laufend)\n"},
      {"SaidAlsoWhenRefused", R"({"typ":"install","dienst":"d","amdin":"a"})",
       warning("", "amdin", "admin"), "typ, dienst und admin sind Pflicht"},
      {"NotSaidWhenTheDocumentIsInvalid", R"({"hots":"x","typ":1})", "",
       R"(JSON ungueltig: "typ": Text erwartet, Zahl gefunden)"},
  };
}

// A fixture of its own because the parameter type differs; the store setup is shared through the
// base.
class UnknownKeyTest : public FreshStoreTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(UnknownKeyTest, IsSaidAndSkipped) {
  const WarningCase& c = GetParam();
  StringInStream in(c.input);
  StringOutStream out, err;
  Status st = AddVorgang(db_, in, out, err);
  // Checked before the outcome is looked at, because warnings are due for booked and refused
  // documents alike.
  EXPECT_EQ(err.text(), c.warnings);
  if (c.result.starts_with(" (")) {
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_TRUE(out.text().starts_with("Vorgang gebucht: ")) << out.text();
    // Start and end are compared separately, leaving out the short id between them.
    EXPECT_TRUE(out.text().ends_with(c.result)) << out.text();
  } else {
    EXPECT_EQ(st.message(), c.result);
    EXPECT_EQ(out.text(), "");
  }
}

// The prefix Documents can be used again because the suite name behind it differs.
INSTANTIATE_TEST_SUITE_P(Documents, UnknownKeyTest, ::testing::ValuesIn(WarningCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry hands the booking the process's error stream.
TEST(UnknownKeyCli, WarnsOnStandardError) {
  test::TempDir dir;
  test::CliResult r = test::RunKorvane(
      {"vorgang", "add"}, test::RunOptions{dir.path(), Doc(R"(,"stauts":"erfolg")"), {}});
  // The misspelt key must really be dropped: read as status, erfolg without any item would be
  // refused at the gate, and the command would not book.
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Vorgang gebucht: ")) << r.out;
  // An exact comparison, so nothing but the one warning may appear on the error stream.
  EXPECT_EQ(r.err,
            "warnung: unbekannter Schluessel \"stauts\" ignoriert (meinten Sie \"status\"?)\n");
}

// What the reader puts into the record, before Validate.
TEST(VorgangReaderTest, FillsFieldsByItsRules) {
  // Calls the reader alone, without a store. The art weg and the missing admin would both be
  // refused by Validate, yet they have to pass here.
  auto e = ParseVorgangInput(
      "{\"Typ\":\"install\",\"typ\":\"update\",\"typ\":null,"  // the later non-null wins
      "\"DIENST\":\"d\\u00fcnn\",\"host\":\"h\xC3\",\"status\":null,"
      "\"positionen\":[{\"art\":\"weg\"}],"
      "\"Positionen\":[null,{\"ART\":\"material\",\"Inhalt\":\"x\xE2\x82\",\"hash\":\"h\"}],"
      "\"positionen\":null}");
  ASSERT_TRUE(e) << e.error().message();
  // Typ and typ fill the same field: install is set first, update overwrites it, and the null
  // leaves update in place.
  EXPECT_EQ(e->typ, "update");
  EXPECT_EQ(e->dienst, "d\xC3\xBCnn");  // the escape decoded
  // A field that is absent stays empty; noticing that it is required is left to Validate.
  EXPECT_EQ(e->admin, "");
  // The lone lead byte C3 becomes one U+FFFD and does not swallow the quote after it, so the text
  // still ends there.
  EXPECT_EQ(e->host, "h\xEF\xBF\xBD");
  // The reader does not fill in laufend; that value, seen in the confirmations, is set after it.
  EXPECT_EQ(e->status, "");
  ASSERT_EQ(e->positionen.size(), 2u);  // the later list replaced the first; null kept it
  // The null item is kept as an empty one instead of being dropped, so the items after it keep
  // their numbers in messages.
  EXPECT_EQ(e->positionen[0].art, "");
  EXPECT_EQ(e->positionen[0].inhalt, "");
  EXPECT_EQ(e->positionen[1].art, "material");
  EXPECT_EQ(e->positionen[1].inhalt, "x\xEF\xBF\xBD\xEF\xBF\xBD");  // one per bad byte
  EXPECT_EQ(e->positionen[1].hash, "h");
}

}  // namespace
}  // namespace korvane::journal
