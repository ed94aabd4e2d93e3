// The listings' JSON form and their filters, over one small store with
// retired rows beside live ones: each listing's members, nulls, integers,
// references and order; the filter forms in text and JSON; the errors.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// Fixed ids and times, so that outputs can be compared whole. Each table
// holds a retired row (old-01, s3, Gone, e3, p3) that no listing may show.
constexpr const char* kFleet = R"sql(
INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('a1','web-01','amd64','Debian 12','web',NULL,'203.0.113.10','RAM <neu> & "Lüfter"','2026-01-01 10:00:00','2026-01-02 10:00:00',NULL),
 ('b2','db-01','arm64','debian12',NULL,'10.8.0.2',NULL,NULL,'2026-01-01 11:00:00','2026-01-01 11:00:00',NULL),
 ('c3','old-01','amd64','debian11','web','10.8.0.3',NULL,NULL,'2025-01-01 10:00:00','2025-06-01 10:00:00','2025-06-01 10:00:00');
INSERT INTO verkaeufer (id,name,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('v1','Acme',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('v2','Gone','weg','2026-01-01 00:00:00','2026-01-03 00:00:00','2026-01-03 00:00:00');
INSERT INTO hersteller (id,name,kommentar,erstellt_am,geaendert_am) VALUES
 ('h2','Zeta','Boards','2026-01-01 00:00:00','2026-01-01 00:00:00'),
 ('h1','Alpha',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00'),
 ('h3','Mid','','2026-01-01 00:00:00','2026-01-01 00:00:00');
INSERT INTO secret_ref (id,host_id,dienst,name,zweck,speicher,rotiert_am,kommentar,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('s1','a1','postgres','app','DB-Zugang','vault:kv/pg',NULL,NULL,'2026-01-05 00:00:00','2026-01-05 00:00:00',NULL),
 ('s2',NULL,'smtp','relay',NULL,'keepass:Mail','2026-02-01 00:00:00','alt','2026-01-05 00:00:00','2026-02-01 00:00:00',NULL),
 ('s3','a1','old','gone',NULL,'z',NULL,NULL,'2026-01-05 00:00:00','2026-01-06 00:00:00','2026-01-06 00:00:00');
INSERT INTO vorgang (id,typ,dienst,admin,status,verkaeufer_id,host_id,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('e1','update','nginx','jo','erfolg','v1','a1','2026-03-01 09:00:00','2026-03-01 09:00:00',NULL),
 ('e2','install','postgres','max','laufend',NULL,NULL,'2026-03-05 23:59:59','2026-03-05 23:59:59',NULL),
 ('e3','update','redis','jo','laufend',NULL,'a1','2026-03-06 09:00:00','2026-03-07 09:00:00','2026-03-07 09:00:00'),
 ('e4','reconfig','haproxy','jo','fehler',NULL,'b2','2026-02-01 00:00:00','2026-02-01 00:00:00',NULL);
INSERT INTO vorgang_position (id,vorgang_id,reihenfolge,art,inhalt,status,hash,geaendert_am,geloescht_am) VALUES
 ('p2','e1',2,'dienstleistung','neu geladen','offen',NULL,'2026-03-01 09:00:00',NULL),
 ('p1','e1',1,'material','nginx 1.26','ok','sha256:ab','2026-03-01 09:00:00',NULL),
 ('p3','e1',3,'material','verworfen','offen',NULL,'2026-03-01 09:00:00','2026-03-02 00:00:00');
INSERT INTO artikel (id,dienst,version,art,hersteller_id,lizenz_typ,gueltig_bis,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('r1','openssl','3.0.2','paket','h1',NULL,'2026-12-31','2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('r2','nginx','1.26','paket',NULL,'BSD-2',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('r3','redis','7','paket',NULL,NULL,NULL,'2026-01-01 00:00:00','2026-01-03 00:00:00','2026-01-03 00:00:00');
INSERT INTO lager (id,artikel_id,speicher_art,daten,verweis,hash,groesse,erfasst_am,geaendert_am,geloescht_am) VALUES
 ('l1','r1','datei',X'616263','/srv/pool/a','ba7816bf',3,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('l2','r2','mirror',NULL,NULL,'cafe',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('l3','r1','datei',NULL,NULL,'dead',1,'2026-01-01 00:00:00','2026-01-03 00:00:00','2026-01-03 00:00:00');
INSERT INTO deploy (id,aktion,beschreibung,erstellt_am,geaendert_am,geloescht_am) VALUES
 ('w1','apt upgrade',NULL,'2026-01-01 00:00:00','2026-01-01 00:00:00',NULL),
 ('w2','ansible','alt','2026-01-01 00:00:00','2026-01-03 00:00:00','2026-01-03 00:00:00');
)sql";

class ListingJsonTest : public CliTest {
 protected:
  // The parameterised fixtures below derive from this class, so each of their cases also starts
  // from a store filled with kFleet. InitStore comes first because the inserts need its tables.
  void SetUp() override {
    InitStore();
    SqlExec(db(), kFleet);
  }
};

// The members of each object of a JSON array, in document order, and one
// member's values (null as "null"), joined by commas per object.
struct Shape {
  std::vector<std::string> keys;  // of every object, which must agree
  std::string values;             // of the member `of`, in order
};

// Reduces a listing to what the cases compare: the member names in the order they are written, and
// one member's values as a single string. Two hosts with rolle null and "web" give "null,web". An
// empty array gives an empty Shape without a failure.
Shape ShapeOf(const std::string& text, const std::string& of) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  Shape shape;
  // ADD_FAILURE does not end the test, so the caller goes on with an empty Shape and its own
  // comparisons fail as well.
  if (doc.HasParseError() || !doc.IsArray()) {
    ADD_FAILURE() << "not a JSON array: " << text;
    return shape;
  }
  for (const auto& row : doc.GetArray()) {
    std::vector<std::string> keys;
    for (const auto& member : row.GetObject()) keys.emplace_back(member.name.GetString());
    // Each row is checked against the one before it, which makes all rows agree; the first row has
    // nothing to be compared with.
    if (!shape.keys.empty()) {
      EXPECT_EQ(keys, shape.keys);
    }
    shape.keys = keys;
    // An empty text adds nothing between its commas, which keeps it apart from null: the values
    // null, "" and "Boards" become "null,,Boards".
    if (!shape.values.empty()) shape.values += ',';
    const auto found = row.FindMember(of.c_str());
    if (found == row.MemberEnd())
      shape.values += "<none>";
    else if (found->value.IsNull())
      shape.values += "null";
    else if (found->value.IsInt64())
      shape.values += std::to_string(found->value.GetInt64());
    else
      shape.values += found->value.GetString();
  }
  return shape;
}

// One listing call with the member names and one column it must produce. To check a second column
// of the same listing, add another case with the same args and keys.
struct ListingCase {
  std::string what;
  Words args;
  // The comparison is sensitive to order, so these must be sorted as the program writes its
  // members.
  std::vector<std::string> keys;  // in byte order
  std::string member;
  std::string values;  // of member, over the rows in order
};

// The same ten fields as the CSV header, but sorted by name instead of starting with id.
// geloescht_am is not among them.
const std::vector<std::string> kHostKeys = {"arch",      "erstellt_am", "geaendert_am", "id",
                                            "kommentar", "name",        "os",           "public_ip",
                                            "rolle",     "vpn_ip"};
// A reference appears twice, as host with the name and as host_id with the stored id. Both are
// null when the secret belongs to no host, as with s2.
const std::vector<std::string> kSecretKeys = {"dienst",     "erstellt_am", "geaendert_am", "host",
                                              "host_id",    "id",          "kommentar",    "name",
                                              "rotiert_am", "speicher",    "zweck"};
// Shared by the hersteller and verkaeufer cases, whose records have the same five members.
const std::vector<std::string> kStammdatenKeys = {"erstellt_am", "geaendert_am", "id", "kommentar",
                                                  "name"};
// The list form has no positionen; the items of an operation are nested only by "vorgang show",
// tested further down.
const std::vector<std::string> kVorgangKeys = {
    "admin",         "dienst",  "erstellt_am", "geaendert_am",
    "host",          "host_id", "id",          "nach_artikel_id",
    "status",        "typ",     "verkaeufer",  "verkaeufer_id",
    "von_artikel_id"};

// hersteller and lieferant are names found through the ids beside them. Article r1 stores only
// hersteller_id h1 and is listed with hersteller "Alpha".
const std::vector<std::string> kArtikelKeys = {
    "art", "dienst",    "erstellt_am", "geaendert_am", "gueltig_bis", "hersteller", "hersteller_id",
    "id",  "kommentar", "lieferant",   "lieferant_id", "lizenz_typ",  "version"};
// The stored bytes themselves are no member; daten_bytes gives their number. dienst and version
// come from the article that artikel_id points to, as the lager rows do not hold them.
const std::vector<std::string> kLagerKeys = {"artikel_id",   "daten_bytes", "dienst", "erfasst_am",
                                             "geaendert_am", "groesse",     "hash",   "id",
                                             "speicher_art", "version",     "verweis"};
const std::vector<std::string> kDeployKeys = {"aktion", "beschreibung", "erstellt_am",
                                              "geaendert_am", "id"};

// GoogleTest finds this by the type's namespace and prints the case's name on a failure. Without
// it the parameter would be shown as raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

// The parameter interface is mixed in separately because the fixture is a test class already;
// deriving from TestWithParam too would bring in a second Test base.
class ListingJsonCases : public ListingJsonTest,
                         public ::testing::WithParamInterface<ListingCase> {};

// A case needs at least one row to list: for an empty array the Shape has no keys and the
// comparison with c.keys fails.
TEST_P(ListingJsonCases, MembersNullsReferencesAndOrder) {
  const ListingCase& c = GetParam();
  CliResult r = Run(c.args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The output must end with the closing bracket and a single line feed; the parser alone would
  // accept other white space there.
  ASSERT_TRUE(r.out.ends_with("]\n")) << r.out;
  Shape shape = ShapeOf(r.out, c.member);
  EXPECT_EQ(shape.keys, c.keys);
  EXPECT_EQ(shape.values, c.values);
}

// The expected values follow from kFleet. Operations run from new to old: e2 of 5 March, e1 of 1
// March, e4 of 1 February; e3 would be first but is retired. The secret without a host precedes
// that of web-01. Manufacturers go by name, so their comments read null for Alpha, empty for Mid,
// Boards for Zeta. In lager, l2 for nginx comes before l1 for openssl, which gives the byte counts
// null and 3.
INSTANTIATE_TEST_SUITE_P(
    Listings, ListingJsonCases,
    ::testing::Values(
        ListingCase{"hosts", {"hosts", "--json"}, kHostKeys, "name", "db-01,web-01"},
        ListingCase{"host list roles", {"host", "list", "--json"}, kHostKeys, "rolle", "null,web"},
        ListingCase{
            "secret list hosts", {"secret", "list", "--json"}, kSecretKeys, "host", "null,web-01"},
        ListingCase{"secret list host ids",
                    {"secret", "list", "--json"},
                    kSecretKeys,
                    "host_id",
                    "null,a1"},
        ListingCase{"hersteller list",
                    {"hersteller", "list", "--json"},
                    kStammdatenKeys,
                    "kommentar",
                    "null,,Boards"},
        ListingCase{
            "verkaeufer list", {"verkaeufer", "list", "--json"}, kStammdatenKeys, "name", "Acme"},
        ListingCase{"vorgang list newest first",
                    {"vorgang", "list", "--json"},
                    kVorgangKeys,
                    "id",
                    "e2,e1,e4"},
        ListingCase{"vorgang list sellers",
                    {"vorgang", "list", "--json"},
                    kVorgangKeys,
                    "verkaeufer",
                    "null,Acme,null"},
        ListingCase{"vorgang list hosts",
                    {"vorgang", "list", "--json"},
                    kVorgangKeys,
                    "host",
                    "null,web-01,db-01"},
        ListingCase{"artikel list manufacturers",
                    {"artikel", "list", "--json"},
                    kArtikelKeys,
                    "hersteller",
                    "null,Alpha"},
        ListingCase{"artikel list filtered",
                    {"artikel", "list", "--json", "lizenz_typ=BSD*"},
                    kArtikelKeys,
                    "id",
                    "r2"},
        ListingCase{"lager list bytes kept, never the bytes",
                    {"lager", "list", "--json"},
                    kLagerKeys,
                    "daten_bytes",
                    "null,3"},
        ListingCase{"lager list articles",
                    {"lager", "list", "--json"},
                    kLagerKeys,
                    "version",
                    "1.26,3.0.2"},
        ListingCase{
            "deploy list", {"deploy", "list", "--json"}, kDeployKeys, "aktion", "apt upgrade"}),
    NameFromWhat());

// "host list" before "--json": the word was taken as the subcommand's, so
// this case is the subcommand word standing after --json, which is no
// subcommand; it must fail as an unknown one did before.
TEST_F(ListingJsonTest, JsonWordDoesNotStandForTheSubcommand) {
  // The word after "host" is read as the subcommand whatever it looks like, so the message names
  // "--json" and the later "list" is not considered. Nothing may reach standard output.
  CliResult r = Run({"host", "--json", "list"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: unbekannt: host --json\n");
  EXPECT_EQ(r.out, "");
}

// One listing whole: the dump's layout (one space per level), its escapes,
// nulls, and the final line feed.
TEST_F(ListingJsonTest, SecretListWhole) {
  // Puts the characters with special escapes into one value. The new geaendert_am is the one
  // expected in the output below.
  SqlExec(db(),
          "UPDATE secret_ref SET zweck = 'a<b>&\"c\"', geaendert_am = '2026-01-06 00:00:00' "
          "WHERE id = 's1'");
  CliResult r = Run({"secret", "list", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"([
 {
  "dienst": "smtp",
  "erstellt_am": "2026-01-05 00:00:00",
  "geaendert_am": "2026-02-01 00:00:00",
  "host": null,
  "host_id": null,
  "id": "s2",
  "kommentar": "alt",
  "name": "relay",
  "rotiert_am": "2026-02-01 00:00:00",
  "speicher": "keepass:Mail",
  "zweck": null
 },
 {
  "dienst": "postgres",
  "erstellt_am": "2026-01-05 00:00:00",
  "geaendert_am": "2026-01-06 00:00:00",
  "host": "web-01",
  "host_id": "a1",
  "id": "s1",
  "kommentar": null,
  "name": "app",
  "rotiert_am": null,
  "speicher": "vault:kv/pg",
  "zweck": "a\u003cb\u003e\u0026\"c\""
 }
]
)");
}

TEST_F(ListingJsonTest, EmptyListingsAreEmptyArrays) {
  // Three ways to have no rows: a table kFleet leaves empty, a field filter nothing matches, and a
  // day bound after the last operation. Each must print the brackets on one line and succeed, so
  // that a reader of the JSON needs no special case.
  for (const Words& args : std::vector<Words>{{"lieferant", "list", "--json"},
                                              {"hosts", "--json", "name=nobody"},
                                              {"vorgang", "list", "--json", "seit=2030-01-01"}}) {
    CliResult r = Run(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out, "[]\n") << args[0];
  }
}

// host show: the record, its live references and its latest operations as
// the text form shows them; --json before or after the name.
TEST_F(ListingJsonTest, HostShowNestsReferencesAndOperations) {
  CliResult before = Run({"host", "show", "--json", "web-01"});
  CliResult after = Run({"host", "show", "web-01", "--json"});
  ASSERT_EQ(before.status, 0) << before.err;
  // Once both outputs are known to be equal, checking one of them is enough for the rest of the
  // test.
  EXPECT_EQ(before.out, after.out);
  rapidjson::Document doc;
  doc.Parse(before.out.c_str());
  ASSERT_TRUE(doc.IsObject()) << before.out;
  std::vector<std::string> keys;
  for (const auto& member : doc.GetObject()) keys.emplace_back(member.name.GetString());
  // The ten host fields with secrets, software and vorgaenge sorted in among them, not appended at
  // the end.
  EXPECT_EQ(keys, (std::vector<std::string>{"arch", "erstellt_am", "geaendert_am", "id",
                                            "kommentar", "name", "os", "public_ip", "rolle",
                                            "secrets", "software", "vorgaenge", "vpn_ip"}));
  // The parser has undone the escapes, so this compares the stored text and not its spelling in
  // the output.
  EXPECT_STREQ(doc["kommentar"].GetString(), "RAM <neu> & \"Lüfter\"");
  EXPECT_TRUE(doc["vpn_ip"].IsNull());
  ASSERT_EQ(doc["secrets"].Size(), 1u);  // s3 is retired
  EXPECT_STREQ(doc["secrets"][0]["id"].GetString(), "s1");
  // A nested secret carries the host's name too, although it already stands inside that host's
  // record.
  EXPECT_STREQ(doc["secrets"][0]["host"].GetString(), "web-01");
  ASSERT_EQ(doc["vorgaenge"].Size(), 1u);  // e3 is retired
  EXPECT_STREQ(doc["vorgaenge"][0]["verkaeufer"].GetString(), "Acme");

  // No secret in kFleet belongs to db-01. The member must still be there as an empty array, and
  // the text search also pins that it is written on one line.
  CliResult none = Run({"host", "show", "db-01", "--json"});
  EXPECT_TRUE(none.out.find("\"secrets\": [],\n") != std::string::npos) << none.out;
  // --json is taken out before the name is looked for, so this call has no name and gets the usage
  // message instead of a search for a host called "--json".
  CliResult missing = Run({"host", "show", "--json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "fehler: usage: host show <name>\n");
}

TEST_F(ListingJsonTest, VorgangShowNestsLiveItemsInOrder) {
  // The id is stored as "e1" and asked for as "E1": the lookup must ignore case, while the output
  // shows the stored form.
  CliResult r = Run({"vorgang", "show", "--json", "E1"});
  ASSERT_EQ(r.status, 0) << r.err;
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  ASSERT_TRUE(doc.IsObject()) << r.out;
  EXPECT_STREQ(doc["id"].GetString(), "e1");
  EXPECT_STREQ(doc["host"].GetString(), "web-01");
  EXPECT_STREQ(doc["verkaeufer_id"].GetString(), "v1");
  // p2 is inserted before p1, so finding p1 first shows that the items are sorted by reihenfolge
  // and not left in the order of insertion.
  const auto& items = doc["positionen"];
  ASSERT_EQ(items.Size(), 2u);  // p3 is retired
  EXPECT_STREQ(items[0]["id"].GetString(), "p1");
  EXPECT_EQ(items[0]["reihenfolge"].GetInt64(), 1);  // an integer, not a text
  EXPECT_STREQ(items[1]["id"].GetString(), "p2");
  // An absent hash stays a member with the value null, whereas geloescht_am must be missing
  // altogether, from the items as well as from the operation.
  EXPECT_TRUE(items[1]["hash"].IsNull());
  EXPECT_FALSE(items[1].HasMember("geloescht_am"));
  EXPECT_FALSE(doc.HasMember("geloescht_am"));
}

// The JSON escapes leave no control character, so a terminal gets the JSON
// as it is, not masked: U+009B, which text listings show as '?', stays.
TEST_F(ListingJsonTest, TerminalGetsJsonUnmasked) {
  // SQLite's char(155) yields the code point U+009B, which UTF-8 stores as the two bytes C2 9B.
  SqlExec(db(), "UPDATE host SET kommentar = 'csi' || char(155) || 'x' WHERE id = 'b2'");
  RunOptions options{.cwd = dir_.path(), .terminal = true};
  CliResult r = RunKorvane({"hosts", "--json", "name=db-01"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  // Looks for these two bytes unescaped. The x after them is the value's own letter; being no hex
  // digit, it ends the escape in the literal.
  EXPECT_NE(r.out.find("\"kommentar\": \"csi\xc2\x9bx\""), std::string::npos) << r.out;
}

// Filters keep the rows whose field matches as the shell would; the text
// form and the JSON form keep the same rows.
struct FilterCase {
  std::string what;
  Words args;  // a listing with its filters
  // The complete text output, header included. The number of JSON rows expected is computed from
  // it, so a case states its result only once.
  std::string text;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.what; }

class FilterCases : public ListingJsonTest, public ::testing::WithParamInterface<FilterCase> {};

// The text is compared in full, the JSON only by its number of rows. That is enough to notice a
// filter that one of the two forms applies differently in extent, while the row contents of the
// JSON are covered by the cases above.
TEST_P(FilterCases, TextAndJsonKeepTheSameRows) {
  const FilterCase& c = GetParam();
  CliResult text = Run(c.args);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, c.text);
  // The filters stay as they are and --json is added last, so both runs differ in that word alone.
  Words json_args = c.args;
  json_args.push_back("--json");
  CliResult json = Run(json_args);
  ASSERT_EQ(json.status, 0) << json.err;
  // As many objects as the text has rows.
  size_t rows = static_cast<size_t>(std::count(c.text.begin(), c.text.end(), '\n')) - 1;
  // The placeholder line of an empty listing is not a row. "HOST  ARCH  OS  ROLLE" and "(keine
  // Hosts)" are two lines, which less the header would count as one.
  if (c.text.find("(keine") != std::string::npos) rows = 0;
  const std::string ids = ShapeOf(json.out, "id").values;
  // Ids are joined by commas, so n ids hold n - 1 of them; the empty string has to be treated
  // apart, or no rows would count as one. This relies on ids that contain no comma.
  EXPECT_EQ(ids.empty() ? 0 : 1 + static_cast<size_t>(std::count(ids.begin(), ids.end(), ',')),
            rows)
      << json.out;
}

// Fits listings that include web-01: columns are as wide as their widest value plus two blanks,
// here "web-01" and "Debian 12". Where only db-01 remains the columns are narrower, and those
// cases spell out their own header.
const std::string kHostHead = "HOST    ARCH   OS         ROLLE\n";

// A pattern must cover the whole value, so os=debian finds neither "Debian 12" nor "debian12". An
// empty pattern keeps absent values only: kommentar= finds Alpha with NULL but not Mid with an
// empty text, and vpn_ip=* in turn drops web-01, which has none. The ? and the bracket take one
// character, not one byte, as the two-byte ü shows. bis includes its entire day: e2 at 23:59:59 on
// 5 March passes bis=2026-03-05.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilterCases,
    ::testing::Values(
        FilterCase{"exact", {"hosts", "rolle=web"}, kHostHead + "web-01  amd64  Debian 12  web\n"},
        FilterCase{"value with a blank",
                   {"hosts", "os=Debian 12"},
                   kHostHead + "web-01  amd64  Debian 12  web\n"},
        FilterCase{"star",
                   {"host", "list", "os=*12"},
                   "HOST    ARCH   OS         ROLLE\ndb-01   arm64  debian12   -\n"
                   "web-01  amd64  Debian 12  web\n"},
        FilterCase{
            "whole value only", {"hosts", "os=debian"}, "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n"},
        FilterCase{"question mark",
                   {"hosts", "name=db-0?"},
                   "HOST   ARCH   OS        ROLLE\ndb-01  arm64  debian12  -\n"},
        FilterCase{"bracket",
                   {"hosts", "name=[dx]*"},
                   "HOST   ARCH   OS        ROLLE\ndb-01  arm64  debian12  -\n"},
        FilterCase{"absent",
                   {"hosts", "rolle="},
                   "HOST   ARCH   OS        ROLLE\ndb-01  arm64  debian12  -\n"},
        FilterCase{"star needs a value",
                   {"hosts", "vpn_ip=*"},
                   "HOST   ARCH   OS        ROLLE\ndb-01  arm64  debian12  -\n"},
        FilterCase{"star spans slashes",
                   {"secret", "list", "speicher=vault*pg"},
                   "HOST    DIENST    NAME  ZWECK      SPEICHER     ROTIERT\n"
                   "web-01  postgres  app   DB-Zugang  vault:kv/pg  -\n"},
        FilterCase{"all filters apply",
                   {"hosts", "arch=amd64", "rolle=w*", "name=db*"},
                   "HOST  ARCH  OS  ROLLE\n(keine Hosts)\n"},
        FilterCase{"reference name",
                   {"secret", "list", "host="},
                   "HOST  DIENST  NAME   ZWECK  SPEICHER      ROTIERT\n"
                   "-     smtp    relay  -      keepass:Mail  2026-02-01 00:00:00\n"},
        FilterCase{"master data",
                   {"hersteller", "list", "kommentar=Boa*"},
                   "NAME  KOMMENTAR\nZeta  Boards\n"},
        FilterCase{"empty text is a value",
                   {"hersteller", "list", "kommentar="},
                   "NAME   KOMMENTAR\nAlpha  -\n"},
        FilterCase{"operations by host",
                   {"vorgang", "list", "host=web-01"},
                   "ID  TYP     DIENST  STATUS  HOST    WANN\n"
                   "e1  update  nginx   erfolg  web-01  2026-03-01 09:00\n"},
        FilterCase{"days both included",
                   {"vorgang", "list", "seit=2026-02-01", "bis=2026-03-05"},
                   "ID  TYP       DIENST    STATUS   HOST    WANN\n"
                   "e2  install   postgres  laufend  -       2026-03-05 23:59\n"
                   "e1  update    nginx     erfolg   web-01  2026-03-01 09:00\n"
                   "e4  reconfig  haproxy   fehler   db-01   2026-02-01 00:00\n"},
        FilterCase{"days bound",
                   {"vorgang", "list", "seit=2026-02-02", "bis=2026-03-04"},
                   "ID  TYP     DIENST  STATUS  HOST    WANN\n"
                   "e1  update  nginx   erfolg  web-01  2026-03-01 09:00\n"},
        FilterCase{"other words ignored",
                   {"hosts", "extra", "rolle=web", "--alle"},
                   kHostHead + "web-01  amd64  Debian 12  web\n"},
        FilterCase{"question mark takes a character",
                   {"hosts", "kommentar=*L?fter*"},
                   kHostHead + "web-01  amd64  Debian 12  web\n"},
        FilterCase{"bracket takes a character",
                   {"hosts", "kommentar=*L[\u00e4\u00f6\u00fc]fter*"},
                   kHostHead + "web-01  amd64  Debian 12  web\n"},
        FilterCase{"leap day",
                   {"vorgang", "list", "seit=2024-02-29", "bis=2026-02-01"},
                   "ID  TYP       DIENST   STATUS  HOST   WANN\n"
                   "e4  reconfig  haproxy  fehler  db-01  2026-02-01 00:00\n"}),
    NameFromWhat());

// With a filter every row passes, each text listing prints what it prints
// without one: both ways to the text show the same rows alike.
TEST_F(ListingJsonTest, FilterThatKeepsEveryRowChangesNoText) {
  // Gives lieferant a row, which kFleet lacks, with a real tab and line feed in its name, and e4 a
  // type with a two-byte character. Control characters and column widths are where two ways of
  // printing could differ.
  SqlExec(db(),
          "INSERT INTO lieferant (id, name, kommentar) VALUES ('l1', 'Tab\tund\nZeile', NULL);"
          "UPDATE vorgang SET typ = 'r\xc3\xa9parer' WHERE id = 'e4'");
  for (const Words& args : std::vector<Words>{{"hosts"},
                                              {"host", "list"},
                                              {"secret", "list"},
                                              {"hersteller", "list"},
                                              {"lieferant", "list"},
                                              {"verkaeufer", "list"},
                                              {"vorgang", "list"},
                                              {"vorgang", "list", "--alle"}}) {
    CliResult plain = Run(args);
    Words filtered = args;
    // Each row has an id, so this pattern keeps them all. A filter on a field that may be NULL
    // would not do, because * does not match an absent value.
    filtered.push_back("id=*");
    CliResult same = Run(filtered);
    EXPECT_EQ(plain.status, 0) << args[0] << ": " << plain.err;
    EXPECT_EQ(same.out, plain.out) << args[0];
  }
}

struct ErrorCase {
  std::string what;
  Words args;
  // All of standard error, so a message with an extra line or a different list of fields fails.
  std::string err;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class FilterErrors : public ListingJsonTest, public ::testing::WithParamInterface<ErrorCase> {};

// Some cases ask for JSON and others for text; in both forms standard output must stay empty, with
// no header or opening bracket written before the filters are checked.
TEST_P(FilterErrors, RefusedWithNothingPrinted) {
  const ErrorCase& c = GetParam();
  CliResult r = Run(c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, "");
}

// The fields offered in a message are the listing's JSON members in the same order, so a new
// member changes these texts as well as the key lists above. seit and bis are day bounds for
// operations, but unknown fields to "secret list". A day must exist in the calendar: 2026-02-30
// and 2025-02-29 are refused, while the filter cases accept 2024-02-29, a real leap day.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilterErrors,
    ::testing::Values(
        ErrorCase{"unknown host field",
                  {"hosts", "--json", "farbe=rot"},
                  "fehler: unbekanntes Feld \"farbe\" (arch, erstellt_am, geaendert_am, id, "
                  "kommentar, name, os, public_ip, rolle, vpn_ip)\n"},
        ErrorCase{"deletion mark is no field",
                  {"hersteller", "list", "geloescht_am="},
                  "fehler: unbekanntes Feld \"geloescht_am\" (erstellt_am, geaendert_am, id, "
                  "kommentar, name)\n"},
        ErrorCase{"days only for operations",
                  {"secret", "list", "seit=2026-01-01"},
                  "fehler: unbekanntes Feld \"seit\" (dienst, erstellt_am, geaendert_am, host, "
                  "host_id, id, kommentar, name, rotiert_am, speicher, zweck)\n"},
        ErrorCase{"item field not in the list",
                  {"vorgang", "list", "positionen=*"},
                  "fehler: unbekanntes Feld \"positionen\" (admin, dienst, erstellt_am, "
                  "geaendert_am, host, host_id, id, nach_artikel_id, status, typ, verkaeufer, "
                  "verkaeufer_id, von_artikel_id)\n"},
        ErrorCase{"bad day",
                  {"vorgang", "list", "seit=gestern"},
                  "fehler: seit \"gestern\" ungueltig (YYYY-MM-DD)\n"},
        ErrorCase{"bad month",
                  {"vorgang", "list", "--json", "bis=2026-13-01"},
                  "fehler: bis \"2026-13-01\" ungueltig (YYYY-MM-DD)\n"},
        ErrorCase{"day the month lacks",
                  {"vorgang", "list", "seit=2026-02-30"},
                  "fehler: seit \"2026-02-30\" ungueltig (YYYY-MM-DD)\n"},
        ErrorCase{"leap day of a common year",
                  {"vorgang", "list", "bis=2025-02-29"},
                  "fehler: bis \"2025-02-29\" ungueltig (YYYY-MM-DD)\n"}),
    NameFromWhat());

// A JSON listing of several MiB, which goes out in pieces, is still one
// document with every row once.
TEST_F(ListingJsonTest, LargeListingIsOneDocument) {
  // The recursive query counts from 1 to 700. Each host gets a comment of 5000 characters, since
  // hex() writes two per byte of the 2500-byte blob, so the comments alone take 3,500,000 bytes
  // and exceed the 3 MiB (3,145,728 bytes) checked below.
  SqlExec(db(),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700)"
          " INSERT INTO host (id, name, arch, os, kommentar)"
          " SELECT printf('x%04d', i), printf('big-%04d', i), 'amd64', 'd', hex(zeroblob(2500))"
          " FROM n");
  // The pattern leaves out the hosts of kFleet, so the names can be compared with a generated
  // list.
  CliResult r = Run({"hosts", "--json", "name=big-*"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(r.out.size(), size_t{3} << 20);
  const std::string names = ShapeOf(r.out, "name").values;
  std::string expected;
  // Builds "big-0001,big-0002," and so on up to big-0700, in the form ShapeOf returns. The zero
  // padding makes the order by name equal to the order by number; without it big-10 would come
  // before big-2. The longest piece, a comma and eight characters, fits the buffer with its end
  // mark. A row lost, repeated or moved between two pieces of output changes the string.
  for (int i = 1; i <= 700; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%sbig-%04d", i > 1 ? "," : "", i);
    expected += name;
  }
  EXPECT_EQ(names, expected);
}

// vorgang list keeps the 15 newest of the rows that pass; --alle keeps all.
TEST_F(ListingJsonTest, OperationLimitAppliesAfterTheFilters) {
  std::string sql;
  // Adds f00 to f19, one for each day from 1 to 20 April 2026, all newer than the operations in
  // kFleet. Even numbers get the service "even", odd ones "odd", ten of each.
  for (int i = 0; i < 20; ++i) {
    char row[200];
    std::snprintf(row, sizeof row,
                  "INSERT INTO vorgang (id,typ,dienst,admin,erstellt_am) VALUES "
                  "('f%02d','update','%s','jo','2026-04-%02d 00:00:00');",
                  i, i % 2 == 0 ? "even" : "odd", i + 1);
    sql += row;
  }
  SqlExec(db(), sql);
  // Counts the listed operations by their ids; an empty listing has to give 0, not the 1 that
  // counting commas would suggest.
  const auto count = [&](const Words& args) {
    const std::string ids = ShapeOf(Run(args).out, "id").values;
    return ids.empty() ? 0 : 1 + std::count(ids.begin(), ids.end(), ',');
  };
  // These are f05 to f19. Eight of them are odd, so the ten found with dienst=odd below include
  // f01 and f03, which lie outside the unfiltered limit.
  EXPECT_EQ(count({"vorgang", "list", "--json"}), 15);
  // The 20 new operations and the three live ones of kFleet, e1, e2 and e4; the retired e3 is not
  // brought back by --alle.
  EXPECT_EQ(count({"vorgang", "list", "--json", "--alle"}), 23);
  // The 10 "odd" rows are all older than the 10 newest rows: a limit taken
  // before the filter would leave only 5 of them.
  EXPECT_EQ(count({"vorgang", "list", "--json", "dienst=odd"}), 10);
  // Each operation has a service, so the pattern keeps them all, and --alle must lift the limit
  // with a filter present too.
  EXPECT_EQ(count({"vorgang", "list", "--json", "dienst=*", "--alle"}), 23);
  CliResult text = Run({"vorgang", "list", "--alle"});
  // One header line and 23 rows: --alle works for the text form as for JSON.
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 24);
}

}  // namespace
}  // namespace korvane::test
