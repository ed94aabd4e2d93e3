// Hostile stores: random rows full of what breaks programs (tabs, line
// feeds, control bytes, texts of 1 MB, bytes that are not UTF-8, blobs,
// huge and tiny numbers, empty texts, NULLs) are written into a store
// through SQL. Every listing of that store must work. Its export is
// imported into an empty store, and whatever the import accepts must list
// there too (every listing, status 0), export, merge into itself as +0/~0,
// and be served with status 200 on all four paths.
// The seed is printed; KORVANE_HOSTILE_SEED sets the first seed,
// KORVANE_HOSTILE_ROUNDS the number of stores.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/cli.h"
#include "support/env_number.h"
#include "support/serve.h"

namespace korvane::test {
namespace {

using namespace std::string_view_literals;

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// SQL expressions for hostile values, drawn from one seed.
// text in SQL quotes. Built by appending: g++ 12 at -O3 misreads
// "literal" + std::string as an overlapping copy (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

class ValueMaker {
 public:
  explicit ValueMaker(unsigned seed) : random_(seed) {}

  size_t Below(size_t n) { return random_() % n; }

  // Any bytes, as a text value that SQLite stores unchanged.
  static std::string Bytes(const std::string& bytes) {
    return "CAST(X'" + Hex(bytes) + "' AS TEXT)";
  }

  // A text column's value: never NULL.
  std::string Text() {
    switch (Below(12)) {
      case 0: return "''";
      case 1: return Bytes(Mixed(1 + Below(40), "\x00\x01\x07\x08\x0b\x0c\x0e\x1f\x7f"sv));
      case 2:
        return Bytes(Mixed(1 + Below(20), "") + Pick({"\x1b[2J", "\x1b]0;title\x07",
                                                      "\x9b"
                                                      "31m",
                                                      "\xc2\x9b"
                                                      "8m",
                                                      "\x1b"
                                                      "c",
                                                      "\xc2\x85"}));
      case 3: return Bytes(Mixed(1 + Below(5000), "\t\t\t\t"));
      case 4: return Bytes(Mixed(1 + Below(200), "\n\r\r\n"));
      case 5: return Bytes(Mixed(1 + Below(30), "\x80\xbf\xc0\xc3\xed\xa0\xf5\xfe\xff"));
      case 6:
        return Bytes(Mixed(1 + Below(30), "") +
                     "\xc3\xa4\xf0\x9f\x98\x80\xe2\x80\xa8\xef\xbb\xbf\xcc\x81");
      case 7: return LargeText();
      case 8:
        return Quoted(
            Pick({"9223372036854775807", "-9223372036854775808", "1e308", "4.9e-324", "-0"}));
      case 9: {  // a blob
        std::string blob = "X";
        blob += Quoted(Hex(Mixed(1 + Below(30), "\x00\x1b\xff\x9b\t\n"sv)));
        return blob;
      }
      case 10: return Pick({"1.7976931348623157e308", "-4.9e-324", "18446744073709551616", "0.1"});
      default:
        return Bytes(Pick({"{\"a\":[1,\"\\u0000\"]}", "<script>alert(1)</script>", "&amp;\"'\\",
                           "\\ud800", "%_*?[]"}));
    }
  }
  // A nullable column's value: NULL now and then.
  std::string Nullable() { return Below(4) == 0 ? "NULL" : Text(); }
  // An INTEGER column's value.
  std::string Number() {
    return Pick({"9223372036854775807", "-9223372036854775808", "1.7976931348623157e308",
                 "4.9e-324", "-0.0", "0", "1", "'x'", "''", "X'00ff'"});
  }
  // A change time in every form a store can hand on: a time, with or
  // without a fraction of a second, or the empty time. (A text that is no
  // time makes an import refuse the whole dump; its own tests show that.)
  std::string Time() {
    std::string time = "2025-0";
    time += std::to_string(1 + Below(9)) + "-01 00:00:0" + std::to_string(Below(10));
    switch (Below(5)) {
      case 0: return Quoted(time + "." + std::to_string(Below(1000)));
      case 1: return "''";
      default: return Quoted(time);
    }
  }
  std::string Id() {
    std::string id(16, '\0');
    for (char& c : id) c = static_cast<char>(Below(256));
    return Quoted(Hex(id));
  }
  std::string Pick(std::initializer_list<const char*> choices) {
    return std::string(choices.begin()[Below(choices.size())]);
  }

 private:
  // n characters, letters mixed with bytes from `specials`.
  std::string Mixed(size_t n, std::string_view specials) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      text += !specials.empty() && Below(2) == 0 ? specials[Below(specials.size())]
                                                 : static_cast<char>('a' + Below(26));
    }
    return text;
  }
  // At most two texts of 1 MB per store: first one line of letters and
  // 350,000 tabs, then lines of letters with tabs, escape bytes and CSI.
  std::string LargeText() {
    if (large_left_ == 0) return "'kurz'";
    --large_left_;
    if (large_left_ == 1) return "replace(printf('%.1048576c', 'x'), 'xxx', 'a' || char(9))";
    return "replace(replace(replace(printf('%.1048576c', 'x'), 'xxxxxxxxx', 'abc' || char(9) || "
           "'de' || char(27) || char(10) || 'f'), 'f', char(13)), 'xx', char(155))";
  }

  std::mt19937 random_;
  int large_left_ = 2;
};

// A store's rows as one SQL script, parents first, foreign keys kept.
std::string HostileRows(ValueMaker& v) {
  std::string sql;
  std::vector<std::string> hersteller, lieferant, verkaeufer, hosts, deploys, artikel, vorgaenge;
  const auto deleted = [&] { return v.Below(4) == 0 ? v.Text() : std::string("NULL"); };
  const auto any_of = [&](const std::vector<std::string>& ids) {
    return ids.empty() || v.Below(3) == 0 ? std::string("NULL") : ids[v.Below(ids.size())];
  };
  const auto add = [&](std::vector<std::string>& ids, const std::string& table,
                       const std::string& columns, const std::string& values) {
    ids.push_back(v.Id());
    sql += "INSERT INTO ";
    sql += table;
    sql += " (id, ";
    sql += columns + ") VALUES (" + ids.back() + ", " + values + ");\n";
  };
  struct Stammdaten {
    const char* table;
    std::vector<std::string>* ids;
    int count;
  };
  for (const Stammdaten& kind :
       {Stammdaten{"hersteller", &hersteller, 3}, Stammdaten{"lieferant", &lieferant, 2},
        Stammdaten{"verkaeufer", &verkaeufer, 2}}) {
    for (int i = 0; i < kind.count; ++i) {
      add(*kind.ids, kind.table, "name, kommentar, erstellt_am, geaendert_am, geloescht_am",
          v.Text() + ", " + v.Nullable() + ", " + v.Text() + ", " + v.Time() + ", " + deleted());
    }
  }
  for (int i = 0; i < 6; ++i) {
    // Live names are unique: each gets its number.
    add(hosts, "host",
        "name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am, "
        "geloescht_am",
        v.Text() + " || ' #" + std::to_string(i) + "', " + v.Text() + ", " + v.Text() + ", " +
            v.Nullable() + ", " + v.Nullable() + ", " + v.Nullable() + ", " + v.Nullable() + ", " +
            v.Text() + ", " + v.Time() + ", " + deleted());
  }
  for (int i = 0; i < 2; ++i) {
    add(deploys, "deploy", "aktion, beschreibung, erstellt_am, geaendert_am, geloescht_am",
        v.Text() + ", " + v.Nullable() + ", " + v.Text() + ", " + v.Time() + ", " + deleted());
  }
  for (int i = 0; i < 3; ++i) {
    add(artikel, "artikel",
        "dienst, version, art, hersteller_id, lieferant_id, lizenz_typ, gueltig_bis, kommentar, "
        "erstellt_am, geaendert_am, geloescht_am",
        v.Text() + ", " + v.Text() + ", " + v.Text() + ", " + any_of(hersteller) + ", " +
            any_of(lieferant) + ", " + v.Nullable() + ", " + v.Nullable() + ", " + v.Nullable() +
            ", " + v.Text() + ", " + v.Time() + ", " + deleted());
  }
  std::vector<std::string> lager;
  for (int i = 0; i < 3; ++i) {
    add(lager, "lager",
        "artikel_id, speicher_art, daten, verweis, hash, groesse, erfasst_am, geaendert_am, "
        "geloescht_am",
        artikel[v.Below(artikel.size())] + ", " + v.Text() + ", " + v.Nullable() + ", " +
            v.Nullable() + ", " + v.Text() + ", " + v.Number() + ", " + v.Text() + ", " + v.Time() +
            ", " + deleted());
  }
  for (int i = 0; i < 5; ++i) {
    add(vorgaenge, "vorgang",
        "typ, dienst, admin, von_artikel_id, nach_artikel_id, status, verkaeufer_id, host_id, "
        "erstellt_am, geaendert_am, geloescht_am",
        v.Text() + ", " + v.Text() + ", " + v.Text() + ", " + any_of(artikel) + ", " +
            any_of(artikel) + ", " + v.Text() + ", " + any_of(verkaeufer) + ", " + any_of(hosts) +
            ", " + v.Text() + ", " + v.Time() + ", " + deleted());
  }
  std::vector<std::string> positionen;
  for (int i = 0; i < 8; ++i) {
    add(positionen, "vorgang_position",
        "vorgang_id, reihenfolge, art, artikel_id, inhalt, bedingung, status, ergebnis, hash, "
        "aktion_id, geaendert_am, geloescht_am",
        vorgaenge[v.Below(vorgaenge.size())] + ", " + v.Number() + ", " + v.Text() + ", " +
            any_of(artikel) + ", " + v.Text() + ", " + v.Nullable() + ", " + v.Text() + ", " +
            v.Nullable() + ", " + v.Nullable() + ", " + any_of(deploys) + ", " + v.Time() + ", " +
            deleted());
  }
  std::vector<std::string> secrets;
  for (int i = 0; i < 5; ++i) {
    // Live references are unique per host, dienst and name: each name gets its number.
    add(secrets, "secret_ref",
        "host_id, dienst, name, zweck, speicher, rotiert_am, kommentar, erstellt_am, geaendert_am, "
        "geloescht_am",
        any_of(hosts) + ", " + v.Text() + ", " + v.Text() + " || ' #" + std::to_string(i) + "', " +
            v.Nullable() + ", " + v.Text() + ", " + v.Nullable() + ", " + v.Nullable() + ", " +
            v.Text() + ", " + v.Time() + ", " + deleted());
  }
  return sql;
}

// Every listing of the store in cwd, and every live operation shown:
// each must succeed, through a pipe and (hosts) on a terminal.
void ListEverything(const std::string& cwd) {
  std::vector<std::vector<std::string>> commands = {{"hosts"},
                                                    {"host", "list"},
                                                    {"secret", "list"},
                                                    {"hersteller", "list"},
                                                    {"lieferant", "list"},
                                                    {"verkaeufer", "list"},
                                                    {"vorgang", "list"}};
  for (const SqlRow& row :
       SqlQuery(cwd + "/korvane.db", "SELECT id FROM vorgang WHERE geloescht_am IS NULL")) {
    commands.push_back({"vorgang", "show", *row[0]});
  }
  for (const auto& words : commands) {
    CliResult r = RunKorvane(words, {.cwd = cwd});
    EXPECT_EQ(r.status, 0) << words[0] << " " << words[1 % words.size()] << ": " << r.err;
  }
  CliResult shown = RunKorvane({"hosts"}, {.cwd = cwd, .terminal = true});
  EXPECT_EQ(shown.status, 0) << "hosts on a terminal: " << shown.err;
  // Every live host is in the listing, its name byte for byte but for its
  // tabs and line feeds, which end cells and lines as the listing's own do.
  const std::string hosts = RunKorvane({"hosts"}, {.cwd = cwd}).out;
  for (const SqlRow& row : SqlQuery(
           cwd + "/korvane.db", "SELECT CAST(name AS BLOB) FROM host WHERE geloescht_am IS NULL")) {
    const std::string& name = *row[0];
    for (size_t begin = 0, end; begin <= name.size(); begin = end + 1) {
      end = std::min(name.find_first_of("\t\n", begin), name.size());
      EXPECT_NE(hosts.find(name.substr(begin, end - begin)), std::string::npos)
          << "a host name is missing from the listing";
    }
  }
}

// Returns whether the import accepted the source store's dump.
bool CheckStore(unsigned seed) {
  ValueMaker values(seed);
  TempDir source, target;
  EXPECT_EQ(RunKorvane({"init"}, {.cwd = source.path()}).status, 0);
  EXPECT_EQ(RunKorvane({"init"}, {.cwd = target.path()}).status, 0);
  SqlExec(source / "korvane.db", HostileRows(values));
  ListEverything(source.path());

  CliResult dump = RunKorvane({"export"}, {.cwd = source.path()});
  EXPECT_EQ(dump.status, 0) << dump.err;
  CliResult imported = RunKorvane({"import"}, {.cwd = target.path(), .input = dump.out});
  if (imported.status != 0) {
    std::printf("seed %u: the import refused the dump: %s", seed, imported.err.c_str());
    return false;
  }
  ListEverything(target.path());

  CliResult again = RunKorvane({"export"}, {.cwd = target.path()});
  EXPECT_EQ(again.status, 0) << again.err;
  CliResult merged = RunKorvane({"import"}, {.cwd = target.path(), .input = again.out});
  EXPECT_EQ(merged.out, "import: +0 eingefuegt, ~0 aktualisiert\n") << merged.err;
  EXPECT_TRUE(RunKorvane({"export"}, {.cwd = target.path()}).out == again.out)
      << "merging its own dump changed the store";

  RunningServer server = StartServe(target.path());
  if (!server.process) return true;
  auto client = server.Client();
  for (const char* path : {"/", "/api/hosts", "/api/vorgaenge", "/api/secrets"}) {
    auto res = client->Get(path);
    EXPECT_TRUE(res && res->status == 200) << path << ": " << (res ? res->status : -1);
  }
  return true;
}

TEST(HostileStores, ListExportMergeAndServe) {
  const auto first_seed = static_cast<unsigned>(EnvNumber("KORVANE_HOSTILE_SEED", 1));
  const int rounds = EnvNumber("KORVANE_HOSTILE_ROUNDS", 3);
  int accepted = 0;
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const unsigned seed = first_seed + static_cast<unsigned>(round);
    std::printf("hostile store, seed %u\n", seed);
    std::fflush(stdout);
    SCOPED_TRACE("hostile store seed " + std::to_string(seed) +
                 " (rerun with KORVANE_HOSTILE_SEED=" + std::to_string(seed) +
                 " KORVANE_HOSTILE_ROUNDS=1)");
    accepted += CheckStore(seed) ? 1 : 0;
  }
  std::printf("%d hostile stores from seed %u, %d imported\n", rounds, first_seed, accepted);
  EXPECT_GT(accepted, 0) << "no dump was accepted: nothing after the import was checked";
}

}  // namespace
}  // namespace korvane::test
