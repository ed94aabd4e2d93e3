// One German text per RapidJSON fault code, with the byte where it lies.
#include "base/json_syntax_error.h"

namespace korvane {

// Maps the fault code to a fixed German phrase and appends the byte offset. JsonEventState::Fault
// calls it for syntax faults and oversized numbers, but words type faults and too deep nesting
// itself.
std::string DescribeParseError(rapidjson::ParseErrorCode code, size_t offset) {
  std::string what;
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: what = "leere Eingabe"; break;
    case rapidjson::kParseErrorDocumentRootNotSingular:
      what = "weiterer Text nach dem JSON-Wert";
      break;
    // CheckWholeText also picks this code when a NUL byte stands where the value should start,
    // since that text is not empty.
    case rapidjson::kParseErrorValueInvalid: what = "ungueltiger Wert"; break;
    case rapidjson::kParseErrorObjectMissName: what = "Objekt: Schluessel fehlt"; break;
    case rapidjson::kParseErrorObjectMissColon: what = "Objekt: Doppelpunkt fehlt"; break;
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      what = "Objekt: Komma oder } fehlt";
      break;
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      what = "Liste: Komma oder ] fehlt";
      break;
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      what = "Text: ungueltige \\u-Folge";
      break;
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      what = "Text: ungueltiges Surrogat";
      break;
    case rapidjson::kParseErrorStringEscapeInvalid: what = "Text: ungueltige Escape-Folge"; break;
    case rapidjson::kParseErrorStringMissQuotationMark:
      what = "Text: schliessendes Anfuehrungszeichen fehlt";
      break;
    case rapidjson::kParseErrorStringInvalidEncoding: what = "Text: ungueltige Kodierung"; break;
    // Numbers are parsed as text, so Fault passes this code itself once ConvertNumber has got
    // infinity, as for 1e999.
    case rapidjson::kParseErrorNumberTooBig: what = "Zahl zu gross"; break;
    case rapidjson::kParseErrorNumberMissFraction: what = "Zahl: Nachkommastellen fehlen"; break;
    case rapidjson::kParseErrorNumberMissExponent: what = "Zahl: Exponent fehlt"; break;
    // The parser reports this when a handler returns false; Fault checks its own causes, depth and
    // number size, first.
    case rapidjson::kParseErrorTermination: what = "Lesen abgebrochen"; break;
    default: what = "Syntaxfehler"; break;
  }
  // Offsets count from zero: [1 2] gives "Liste: Komma oder ] fehlt (Byte 3)".
  return what + " (Byte " + std::to_string(offset) + ")";
}

}  // namespace korvane
