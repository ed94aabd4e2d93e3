// merge as git runs it (`korvane merge %O %A %B %P`): the rows of both sides
// merged as `import` merges them where the base does not tell more, field by
// field against the base where it does, and put in place of ours in the
// export's exact format; a conflict, a file that is no dump or a failed
// write refused with ours as it was.
// Every run happens in a folder that holds a broken config.json, with
// KORVANE_DB naming a file there: merge reads neither, and the folder holds
// the same files afterwards, TMPDIR none.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"
#include "support/store_fill.h"

namespace korvane::test {
namespace {

// A folder with a migrated store, korvane.db, copied from one made once:
// migrating a new file costs most of a short run.
class StoreDir {
 public:
  StoreDir() {
    static TempDir made_once;
    static bool ready = [] {
      return RunKorvane({"init"}, RunOptions{made_once.path()}).status == 0;
    }();
    EXPECT_TRUE(ready);
    CopyStore(made_once / "korvane.db", dir_.path());
  }
  CliResult Run(const std::vector<std::string>& args, const std::string& input = "") const {
    return RunKorvane(args, RunOptions{dir_.path(), input});
  }
  std::string db() const { return dir_ / "korvane.db"; }

 private:
  TempDir dir_;
};

// The dump that `korvane export` prints for a store holding what sql inserts.
std::string DumpOf(const std::string& sql) {
  StoreDir store;
  SqlExec(store.db(), sql);
  CliResult exported = store.Run({"export"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

// A host row with the columns a merge decides on.
std::string Host(const std::string& id, const std::string& name, const std::string& kommentar,
                 const std::string& changed, const std::string& deleted = "") {
  return "INSERT INTO host (id, name, arch, os, kommentar, erstellt_am, geaendert_am, "
         "geloescht_am) VALUES ('" +
         id + "', '" + name + "', 'amd64', 'debian12', '" + kommentar +
         "', '2026-01-01 00:00:00', '" + changed + "', " +
         (deleted.empty() ? "NULL" : "'" + deleted + "'") + ");";
}

const std::string kT1 = "2026-03-01 10:00:00";
const std::string kT2 = "2026-03-01 10:00:01";
const std::string kHostRows =
    "SELECT id, name, kommentar, geaendert_am, geloescht_am FROM host ORDER BY id";

// The folder git runs the driver in: the three files, a config.json that no
// reader accepts, and KORVANE_DB naming a store that must not appear.
class MergeFolder {
 public:
  // A file given as nullopt is not there.
  MergeFolder(const std::optional<std::string>& base, const std::optional<std::string>& ours,
              const std::optional<std::string>& theirs) {
    if (base) WriteFile(dir_ / "base.json", *base);
    if (ours) {
      WriteFile(dir_ / "ours.json", *ours);
      // Not the default, so that a replaced ours is seen to keep its mode.
      std::filesystem::permissions(dir_ / "ours.json", std::filesystem::perms(0640));
    }
    if (theirs) WriteFile(dir_ / "theirs.json", *theirs);
    WriteFile(dir_ / "config.json", "{\"dbPfad\": ");
    before_ = Entries(dir_);
  }

  CliResult Merge(std::vector<std::string> args = {"base.json", "ours.json", "theirs.json"}) {
    args.insert(args.begin(), "merge");
    RunOptions options{dir_.path()};
    options.env = {{"KORVANE_DB", dir_ / "team.db"}, {"TMPDIR", tmp_.path()}};
    return RunKorvane(args, options);
  }

  std::string Read(const std::string& name) const { return ReadFile(dir_ / name); }
  ino_t Inode(const std::string& name) const { return Stat(name).st_ino; }
  mode_t Mode(const std::string& name) const { return Stat(name).st_mode; }
  struct stat Stat(const std::string& name) const {
    struct stat info {};
    EXPECT_EQ(::stat((dir_ / name).c_str(), &info), 0);
    return info;
  }
  // The folder holds what it held before the merge, and no more; nor does
  // the folder for temporary files.
  void ExpectNoFileAdded() const {
    EXPECT_EQ(Entries(dir_), before_);
    EXPECT_EQ(Entries(tmp_), std::set<std::string>{});
  }

 private:
  static std::set<std::string> Entries(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.insert(entry.path().filename());
    return names;
  }

  TempDir dir_, tmp_;
  std::set<std::string> before_;
};

// What `import` of each dump in turn into an empty store gives, and its export.
std::string ImportedAndExported(const std::vector<std::string>& dumps) {
  StoreDir store;
  for (const std::string& dump : dumps) {
    CliResult r = store.Run({"import"}, dump);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  return store.Run({"export"}).out;
}

// The rows of a dump, read back through a store.
std::string HostRowsOf(const std::string& dump) {
  StoreDir store;
  CliResult r = store.Run({"import"}, dump);
  EXPECT_EQ(r.status, 0) << r.err;
  return SqlText(store.db(), kHostRows);
}

// An operation "laufend" with item 1, each retired at `deleted` unless it
// is empty, the item's result `ergebnis` changed at `item_changed`.
std::string VorgangRows(const std::string& deleted, const std::string& ergebnis,
                        const std::string& item_changed) {
  const std::string mark = deleted.empty() ? "NULL" : "'" + deleted + "'";
  const std::string changed = deleted.empty() ? "2026-03-01 09:00:00" : deleted;
  return "INSERT INTO vorgang (id, typ, dienst, admin, status, erstellt_am, geaendert_am, "
         "geloescht_am) VALUES ('v1aaaaaaaaaaaaaa', 'install', 'pg', 'jo', 'laufend', "
         "'2026-03-01 09:00:00', '" +
         changed + "', " + mark +
         ");"
         "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, status, "
         "ergebnis, geaendert_am, geloescht_am) VALUES ('p1', 'v1aaaaaaaaaaaaaa', 1, 'material', "
         "'x', 'ok', '" +
         ergebnis + "', '" + item_changed + "', " + mark + ");";
}

enum class Base { kEmpty, kOurs, kNull };

struct MergeCase {
  const char* what;
  std::string ours;    // SQL of the store ours is exported from
  std::string theirs;  // SQL of the store theirs is exported from
  Base base;
  std::string hosts;  // the merged hosts (kHostRows)
  std::string err{};  // the warnings on standard error
};

std::vector<MergeCase> MergeCases() {
  return {
      {"rows of either side are kept, without a base", Host("a1", "web-01", "a", kT1),
       Host("b1", "web-02", "b", kT1), Base::kEmpty,
       "a1|web-01|a|" + kT1 + "|NULL|\nb1|web-02|b|" + kT1 + "|NULL|\n"},
      {"the later change wins whichever side holds it",
       Host("h1", "web-01", "ours new", kT2) + Host("h2", "web-02", "ours old", kT1),
       Host("h1", "web-01", "theirs old", kT1) + Host("h2", "web-02", "theirs new", kT2),
       Base::kEmpty,
       "h1|web-01|ours new|" + kT2 + "|NULL|\nh2|web-02|theirs new|" + kT2 + "|NULL|\n"},
      {"a deletion travels as a row", Host("h1", "web-01", "k", kT1),
       Host("h1", "web-01", "k", kT2, kT2), Base::kOurs, "h1|web-01|k|" + kT2 + "|" + kT2 + "|\n"},
      {"a name retired on theirs and given to a new host there", Host("h5", "web-01", "old", kT1),
       Host("h5", "web-01", "old", kT2, kT2) + Host("h0", "web-01", "new", kT2), Base::kOurs,
       "h0|web-01|new|" + kT2 + "|NULL|\nh5|web-01|old|" + kT2 + "|" + kT2 + "|\n"},
      {"equal change times: the deletion wins, else the greater text",
       Host("h1", "web-01", "a", kT1) + Host("h2", "web-02", "k", kT1, kT1),
       Host("h1", "web-01", "b", kT1) + Host("h2", "web-02", "zz", kT1), Base::kEmpty,
       "h1|web-01|b|" + kT1 + "|NULL|\nh2|web-02|k|" + kT1 + "|" + kT1 + "|\n"},
      {"equal sides under a null base", Host("h1", "web-01", "k", kT1),
       Host("h1", "web-01", "k", kT1), Base::kNull, "h1|web-01|k|" + kT1 + "|NULL|\n"},
      {"children arrive with their parents from theirs", Host("h1", "web-01", "k", kT1),
       Host("h1", "web-01", "k", kT1) + Host("h2", "db-01", "k", kT1) +
           "INSERT INTO vorgang (id, typ, dienst, admin, status, host_id, erstellt_am, "
           "geaendert_am) VALUES ('v1', 'install', 'pg', 'jo', 'laufend', 'h2', '" +
           kT1 + "', '" + kT1 +
           "');"
           "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, status, "
           "geaendert_am) VALUES ('p1', 'v1', 1, 'material', 'x', 'ok', '" +
           kT1 + "');",
       Base::kEmpty, "h1|web-01|k|" + kT1 + "|NULL|\nh2|db-01|k|" + kT1 + "|NULL|\n"},
      {"what theirs changed is warned about as import warns",
       Host("h1", "web-01", "k", kT1) +
           "INSERT INTO vorgang (id, typ, dienst, admin, status, erstellt_am, geaendert_am) "
           "VALUES ('v0', 'install', 'pg', 'jo', 'erfolg', '" +
           kT1 + "', '" + kT1 + "');",
       Host("h1", "web-01", "k", kT1) +
           "INSERT INTO vorgang (id, typ, dienst, admin, status, erstellt_am, geaendert_am) "
           "VALUES ('v1', 'install', 'pg', 'jo', 'erfolg', '" +
           kT1 + "', '" + kT1 + "');",
       Base::kOurs, "h1|web-01|k|" + kT1 + "|NULL|\n",
       "warnung: vorgang v1: status \"erfolg\" ohne Position \"ok\"\n"},
      {"an item left live under a retired operation is warned about",
       Host("h1", "web-01", "k", kT1) + VorgangRows(kT1, "", kT1),
       Host("h1", "web-01", "k", kT1) + VorgangRows("", "erledigt", kT2), Base::kEmpty,
       "h1|web-01|k|" + kT1 + "|NULL|\n",
       "warnung: vorgang v1aaaaaaaaaa: stillgelegt, aber Position 1 lebend\n"},
  };
}

class MergeDumps : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeDumps, WritesTheImportsResultOverOursInTheExportFormat) {
  const MergeCase& c = GetParam();
  const std::string ours = DumpOf(c.ours), theirs = DumpOf(c.theirs);
  const std::string base = c.base == Base::kOurs ? ours : c.base == Base::kNull ? "null\n" : "";
  MergeFolder folder(base, ours, theirs);
  const ino_t inode = folder.Inode("ours.json");
  const mode_t mode = folder.Mode("ours.json");

  CliResult r = folder.Merge();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  const std::string merged = folder.Read("ours.json");
  EXPECT_EQ(HostRowsOf(merged), c.hosts);
  // Byte for byte what export prints of a store that imported both sides,
  // which is also the export of a store that imported the result.
  EXPECT_EQ(merged, ImportedAndExported({ours, theirs}));
  EXPECT_EQ(merged, ImportedAndExported({merged}));
  // ours is replaced by a new file with its permissions; the other two are
  // only read.
  EXPECT_NE(folder.Inode("ours.json"), inode);
  EXPECT_EQ(folder.Mode("ours.json"), mode);
  EXPECT_EQ(folder.Read("theirs.json"), theirs);
  EXPECT_EQ(folder.Read("base.json"), base);
  folder.ExpectNoFileAdded();

  // Which side is ours does not change the result.
  MergeFolder swapped(base, theirs, ours);
  EXPECT_EQ(swapped.Merge().status, 0);
  EXPECT_EQ(swapped.Read("ours.json"), merged);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeDumps, ::testing::ValuesIn(MergeCases()), NameFromWhat());

// A file that is given as it is, or missing (nullopt).
using File = std::optional<std::string>;

struct RefusedCase {
  const char* what;
  File base, ours, theirs;
  std::vector<std::string> args;  // after "merge"; empty: the three files
  std::string err;                // after "fehler: "
};

std::vector<RefusedCase> RefusedCases() {
  auto web03 = [](const std::string& id) {
    return R"({"id": ")" + id + R"(", "name": "web-03", "arch": "amd64", "os": "debian12",
      "erstellt_am": "2026-01-01 00:00:00", "geaendert_am": ")" +
           kT1 + "\"}";
  };
  const std::string a = web03("aaaaaaaaaaaaaaaa"), b = web03("bbbbbbbbbbbbbbbb");
  const std::string ours = DumpText("\"host\": [" + a + "]"),
                    other = DumpText("\"host\": [" + b + "]"),
                    both = DumpText("\"host\": [" + a + ", " + b + "]");
  return {
      {"two live hosts of one name",
       "",
       ours,
       other,
       {},
       "theirs.json: host: \"web-03\" ist zweimal lebend: aaaaaaaaaaaa (unsere: ours.json) "
       "und bbbbbbbbbbbb (ihre: theirs.json); zum Loesen den eigenen stilllegen (korvane host rm "
       "...), dann git show "
       "MERGE_HEAD:ours.json | korvane import, korvane export > ours.json, git add ours.json, "
       "git commit --no-edit"},
      {"two live hosts of one name within ours",
       "",
       both,
       other,
       {},
       "ours.json: host: \"web-03\" ist zweimal lebend: aaaaaaaaaaaa (unsere: ours.json) "
       "und bbbbbbbbbbbb (unsere: ours.json); zum Loesen den eigenen stilllegen (korvane host rm "
       "...), dann git show "
       "MERGE_HEAD:ours.json | korvane import, korvane export > ours.json, git add ours.json, "
       "git commit --no-edit"},
      {"ours is no JSON",
       "",
       "{\"version\": 1,",
       other,
       {},
       "ours.json: JSON ungueltig: Objekt: Schluessel fehlt (Byte 14)"},
      {"ours is empty", "", "", other, {}, "ours.json: JSON ungueltig: leere Eingabe (Byte 0)"},
      {"a row of theirs without id",
       "",
       ours,
       DumpText("\"host\": [{\"name\": \"x\"}]"),
       {},
       "theirs.json: host: datensatz ohne id"},
      {"theirs is missing",
       "",
       ours,
       std::nullopt,
       {},
       "theirs.json: oeffnen: No such file or directory"},
      {"theirs is a folder",
       "",
       ours,
       other,
       {"base.json", "ours.json", "."},
       ".: JSON ungueltig: lesen: Is a directory"},
      {"the base is no dump",
       "[1]",
       ours,
       other,
       {},
       "base.json: JSON ungueltig: Dump: Objekt erwartet, Liste gefunden"},
      {"the base is missing",
       std::nullopt,
       ours,
       other,
       {},
       "base.json: oeffnen: No such file or directory"},
      {"two live hosts of one name, the file named as git names it",
       "",
       ours,
       other,
       {"base.json", "ours.json", "theirs.json", "fleet.json"},
       "fleet.json (ihre): host: \"web-03\" ist zweimal lebend: aaaaaaaaaaaa (unsere: fleet.json) "
       "und bbbbbbbbbbbb (ihre: fleet.json); zum Loesen den eigenen stilllegen (korvane host rm "
       "...), dann git show MERGE_HEAD:fleet.json | korvane import, korvane export > fleet.json, "
       "git add fleet.json, git commit --no-edit"},
      {"each file named as git names it",
       "[1]",
       ours,
       other,
       {"base.json", "ours.json", "theirs.json", "fleet.json"},
       "fleet.json (basis): JSON ungueltig: Dump: Objekt erwartet, Liste gefunden"},
      {"ours named as git names it",
       "",
       "",
       other,
       {"base.json", "ours.json", "theirs.json", "fleet.json"},
       "fleet.json (unsere): JSON ungueltig: leere Eingabe (Byte 0)"},
      {"theirs named as git names it",
       "",
       ours,
       std::nullopt,
       {"base.json", "ours.json", "theirs.json", "fleet.json"},
       "fleet.json (ihre): oeffnen: No such file or directory"},
      {"two files only",
       "",
       ours,
       other,
       {"base.json", "ours.json"},
       "usage: merge <basis> <unsere> <ihre> [<pfad>]"},
  };
}

class MergeRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MergeRefused, LeavesOursAsItWas) {
  const RefusedCase& c = GetParam();
  MergeFolder folder(c.base, c.ours, c.theirs);
  ExpectRefused(c.args.empty() ? folder.Merge() : folder.Merge(c.args), "fehler: " + c.err + "\n");
  if (c.ours) {
    EXPECT_EQ(folder.Read("ours.json"), *c.ours);
  }
  folder.ExpectNoFileAdded();
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeRefused, ::testing::ValuesIn(RefusedCases()), NameFromWhat());

// A host row with the two fields the cases below change, and its deletion.
std::string HostRow(const std::string& kommentar, const std::string& rolle,
                    const std::string& changed, const std::string& deleted = "") {
  auto text = [](const std::string& v) { return v.empty() ? "NULL" : "'" + v + "'"; };
  return "INSERT INTO host (id, name, arch, os, rolle, kommentar, erstellt_am, geaendert_am, "
         "geloescht_am) VALUES ('h1', 'web-05', 'amd64', 'debian12', " +
         text(rolle) + ", " + text(kommentar) + ", '2026-01-01 00:00:00', '" + changed + "', " +
         text(deleted) + ");";
}

// A secret reference of db-01 with the two fields a rotation and a move of
// its place change.
std::string SecretRow(const std::string& speicher, const std::string& rotiert,
                      const std::string& changed) {
  return "INSERT INTO host (id, name, arch, os, erstellt_am, geaendert_am) VALUES ('d1', "
         "'db-01', 'amd64', 'debian12', '2026-01-01 00:00:00', '2026-01-01 00:00:00');"
         "INSERT INTO secret_ref (id, host_id, dienst, name, speicher, rotiert_am, erstellt_am, "
         "geaendert_am) VALUES ('s1', 'd1', 'postgres', 'app', '" +
         speicher + "', " + (rotiert.empty() ? "NULL" : "'" + rotiert + "'") +
         ", '2026-01-01 00:00:00', '" + changed + "');";
}

const std::string kT0 = "2026-03-01 09:00:00";
const std::string kT3 = "2026-03-01 10:00:02";  // one second past kT2
const std::string kHostFields =
    "SELECT id, kommentar, rolle, geaendert_am, geloescht_am FROM host ORDER BY id";
const std::string kSecretFields =
    "SELECT id, speicher, rotiert_am, geaendert_am FROM secret_ref ORDER BY id";
const std::string kSides = "(unsere: ours.json)", kTheirs = "(ihre: theirs.json)";

struct ThreeWayCase {
  const char* what;
  std::string base, ours, theirs;  // SQL of the stores the three dumps come from
  std::string query;               // what is compared of the merge
  std::string rows;                // its rows
  std::string notes{};             // standard error
};

std::vector<ThreeWayCase> ThreeWayCases() {
  const std::string none = "SELECT 1 WHERE 0;";
  return {
      {"a row on one side only is that side's", HostRow("a", "", kT0), HostRow("a", "", kT0),
       HostRow("a", "", kT0) + Host("h2", "web-06", "neu", kT2), kHostRows,
       "h1|web-05|a|" + kT0 + "|NULL|\nh2|web-06|neu|" + kT2 + "|NULL|\n"},
      {"a row equal on both sides is that row", HostRow("a", "", kT0), HostRow("b", "x", kT2),
       HostRow("b", "x", kT2), kHostFields, "h1|b|x|" + kT2 + "|NULL|\n"},
      {"a row the base lacks goes by the later change", none, HostRow("a", "web", kT1),
       HostRow("b", "", kT2), kHostFields, "h1|b|NULL|" + kT2 + "|NULL|\n"},
      {"fields changed on different sides are both kept", HostRow("a", "db", kT0),
       HostRow("RAM auf 64 GB erweitert", "db", kT1), HostRow("a", "web-static", kT2), kHostFields,
       "h1|RAM auf 64 GB erweitert|web-static|" + kT3 + "|NULL|\n"},
      {"a rotation and a move of the secret are both kept", SecretRow("datei", "", kT0),
       SecretRow("datei", "2026-03-01", kT2), SecretRow("vault:kv/db", "", kT1), kSecretFields,
       "s1|vault:kv/db|2026-03-01|" + kT3 + "|\n"},
      {"one side's changes alone keep that side's time", HostRow("a", "db", kT0),
       HostRow("a", "db", kT0), HostRow("b", "web", kT1), kHostFields,
       "h1|b|web|" + kT1 + "|NULL|\n"},
      {"a field both changed alike takes that value", HostRow("a", "db", kT0),
       HostRow("b", "db", kT1), HostRow("b", "web", kT2), kHostFields,
       "h1|b|web|" + kT2 + "|NULL|\n"},
      {"a field both changed differently takes the later change and is noted",
       HostRow("a", "db", kT0), HostRow("unsere", "web", kT1), HostRow("ihre", "db", kT2),
       kHostFields, "h1|ihre|web|" + kT3 + "|NULL|\n",
       "hinweis: host \"web-05\": kommentar: \"ihre\" " + kTheirs + " gilt, \"unsere\" " + kSides +
           " verworfen\n"},
      {"a clash in the same second goes by the tie rule", HostRow("a", "db", kT0),
       HostRow("zz", "db", kT1), HostRow("b", "db", kT1), kHostFields,
       "h1|zz|db|" + kT1 + "|NULL|\n",
       "hinweis: host \"web-05\": kommentar: \"zz\" " + kSides + " gilt, \"b\" " + kTheirs +
           " verworfen\n"},
      {"a retirement and an edit both hold and are noted", HostRow("a", "db", kT0),
       HostRow("a", "db", kT1, kT1), HostRow("Luefter getauscht", "db", kT2), kHostFields,
       "h1|Luefter getauscht|db|" + kT3 + "|" + kT1 + "|\n",
       "hinweis: host \"web-05\": stillgelegt " + kSides + ", zugleich geaendert " + kTheirs +
           ": kommentar; die Aenderung bleibt am stillgelegten Datensatz\n"},
      {"an item retired with its operation stays retired with the other side's edit",
       VorgangRows("", "", kT0), VorgangRows(kT1, "", kT1), VorgangRows("", "erledigt", kT2),
       "SELECT id, ergebnis, geaendert_am, geloescht_am FROM vorgang_position",
       "p1|erledigt|" + kT3 + "|" + kT1 + "|\n",
       "hinweis: vorgang v1aaaaaaaaaa position 1: stillgelegt " + kSides + ", zugleich geaendert " +
           kTheirs + ": ergebnis; die Aenderung bleibt am stillgelegten Datensatz\n"},
      {"a combined row past a day's end is stamped the next day",
       HostRow("a", "db", "2026-03-01 12:00:00"), HostRow("b", "db", "2026-03-01 23:59:58"),
       HostRow("a", "web", "2026-03-01 23:59:59"), kHostFields,
       "h1|b|web|2026-03-02 00:00:00|NULL|\n"},
      {"a combined row is never stamped past the last time",
       HostRow("a", "db", "9999-12-31 23:59:00"), HostRow("b", "db", "9999-12-31 23:59:58"),
       HostRow("a", "web", "9999-12-31 23:59:59"), kHostFields,
       "h1|b|web|9999-12-31 23:59:59|NULL|\n",
       "warnung: host: 1 Datensaetze mit geaendert_am in der Zukunft (erster: h1, "
       "9999-12-31 23:59:59)\n"},
  };
}

class MergeThreeWay : public ::testing::TestWithParam<ThreeWayCase> {};

TEST_P(MergeThreeWay, CombinesWhatEachSideChangedSinceTheBase) {
  const ThreeWayCase& c = GetParam();
  const std::string base = DumpOf(c.base), ours = DumpOf(c.ours), theirs = DumpOf(c.theirs);
  MergeFolder folder(base, ours, theirs);
  CliResult r = folder.Merge();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, c.notes);
  const std::string merged = folder.Read("ours.json");
  {
    StoreDir store;
    ASSERT_EQ(store.Run({"import"}, merged).status, 0);
    EXPECT_EQ(SqlText(store.db(), c.query), c.rows);
  }
  // In the export's format, and taken whole by a copy that holds either
  // side: the combined row is later than both.
  EXPECT_EQ(merged, ImportedAndExported({merged}));
  EXPECT_EQ(ImportedAndExported({ours, merged}), merged);
  EXPECT_EQ(ImportedAndExported({theirs, merged}), merged);
  // Which side is ours does not change the result.
  MergeFolder swapped(base, theirs, ours);
  EXPECT_EQ(swapped.Merge().status, 0);
  EXPECT_EQ(swapped.Read("ours.json"), merged);
}

INSTANTIATE_TEST_SUITE_P(Merge, MergeThreeWay, ::testing::ValuesIn(ThreeWayCases()),
                         NameFromWhat());

// Dumps need not list their rows in id order: rows of a side written
// out of order are found all the same, and each is combined.
TEST(MergeOutOfOrder, RowsAreFoundWhereverTheyStand) {
  auto host = [](const std::string& id, const std::string& kommentar, const std::string& rolle,
                 const std::string& changed) {
    return R"({"id": ")" + id + R"(", "name": "web-)" + id + R"(", "arch": "amd64", "os": "d",
      "kommentar": ")" +
           kommentar + R"(", "rolle": ")" + rolle +
           R"(", "erstellt_am": "2026-01-01 00:00:00", "geaendert_am": ")" + changed + "\"}";
  };
  const std::string base = DumpText("\"host\": [" + host("b1", "a", "db", kT0) + ", " +
                                    host("a1", "a", "db", kT0) + "]");
  const std::string ours = DumpText("\"host\": [" + host("b1", "b", "db", kT1) + ", " +
                                    host("a1", "b", "db", kT1) + "]");
  const std::string theirs = DumpText("\"host\": [" + host("a1", "a", "web", kT2) + ", " +
                                      host("b1", "a", "web", kT2) + "]");
  for (const auto& [first, second] : {std::pair(ours, theirs), std::pair(theirs, ours)}) {
    MergeFolder folder(base, first, second);
    CliResult r = folder.Merge();
    ASSERT_EQ(r.status, 0) << r.err;
    StoreDir store;
    ASSERT_EQ(store.Run({"import"}, folder.Read("ours.json")).status, 0);
    EXPECT_EQ(SqlText(store.db(), kHostFields),
              "a1|b|web|" + kT3 + "|NULL|\nb1|b|web|" + kT3 + "|NULL|\n");
  }
}

// Past the first 20 notes, one line says how many more there are.
TEST(MergeNotes, TwentyThenHowManyMore) {
  std::string base, ours, theirs;
  for (int i = 10; i < 35; ++i) {
    const std::string id = "h" + std::to_string(i), name = "web-" + std::to_string(i);
    base += Host(id, name, "alt", kT0);
    ours += Host(id, name, "unsere", kT1);
    theirs += Host(id, name, "ihre", kT2);
  }
  MergeFolder folder(DumpOf(base), DumpOf(ours), DumpOf(theirs));
  CliResult r = folder.Merge();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (int i = 10; i < 30; ++i) {
    expected += "hinweis: host \"web-" + std::to_string(i) + "\": kommentar: \"ihre\" " + kTheirs +
                " gilt, \"unsere\" " + kSides + " verworfen\n";
  }
  EXPECT_EQ(r.err, expected + "hinweis: 5 weitere Hinweise\n");
}

// A file system that refuses the result's bytes half way, as a full disk
// without reservation does: the limit on file sizes the merge inherits
// fails its write with EFBIG, and ours stays as it was, with nothing left
// beside it.
TEST(MergeWriteFailure, LeavesOursAsItWas) {
  const std::string ours = DumpOf(HostRow("a", "db", kT1) + Host("h2", "web-06", "k", kT1)),
                    theirs = DumpOf(HostRow("b", "web", kT2) + Host("h3", "web-07", "k", kT2));
  MergeFolder folder(DumpOf(HostRow("a", "db", kT0)), ours, theirs);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = ours.size() / 2;
  // Exceeding the limit raises SIGXFSZ; ignored, the write fails instead,
  // in the child too, which inherits both.
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  CliResult r = folder.Merge({"base.json", "ours.json", "theirs.json", "fleet.json"});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: fleet.json (unsere): schreiben: File too large\n");
  EXPECT_EQ(folder.Read("ours.json"), ours);
  folder.ExpectNoFileAdded();
}

}  // namespace
}  // namespace korvane::test
