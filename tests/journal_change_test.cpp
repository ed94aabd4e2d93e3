// Changing booked operations from the command line: status, a line item's
// status, retiring an operation with its items. The id is a beginning that
// must name one live operation; the success gate holds both ways; each
// change reaches a peer by sync, each refusal changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/change_cases.h"
#include "support/ids.h"

namespace korvane::test {
namespace {

// ab1: laufend, items 1 ok and 2 offen. ab2: erfolg, items 1 ok and 2 offen.
// cd3: retired. ef4: laufend, item 1 offen, item 2 ok but retired.
// ef5: erfolg, items 1 and 2 ok. Created 2025-01-01, changed 2025-06-01.
std::string Base() {
  // Collects the INSERT statements for the rows described above. Times are fixed in the past so
  // that a change made by a command can be told from the original value.
  std::string sql;
  // A retired row gets its deletion mark equal to its change time. The queries below test for that
  // equality, so rows retired here and rows retired by a command look alike in that column.
  auto vorgang = [&](const std::string& id, const std::string& status, bool retired) {
    sql +=
        "INSERT INTO vorgang (id,typ,dienst,admin,status,erstellt_am,geaendert_am,geloescht_am) "
        "VALUES ('" +
        Id(id) + "','update','nginx','jo','" + status +
        "','2025-01-01 00:00:00','2025-06-01 00:00:00'," +
        (retired ? "'2025-06-01 00:00:00'" : "NULL") + ");\n";
  };
  // Builds the item's id from the operation's id and the number, such as "ab1p2", so it stays
  // unique across operations. The number is stored as an integer in reihenfolge.
  auto item = [&](const std::string& vorgang_id, int nr, const std::string& status, bool retired) {
    sql +=
        "INSERT INTO vorgang_position (id,vorgang_id,reihenfolge,art,inhalt,status,geaendert_am,"
        "geloescht_am) VALUES ('" +
        Id(vorgang_id + "p" + std::to_string(nr)) + "','" + Id(vorgang_id) + "'," +
        std::to_string(nr) + ",'material','x','" + status + "','2025-06-01 00:00:00'," +
        (retired ? "'2025-06-01 00:00:00'" : "NULL") + ");\n";
  };
  // One line per operation: the comma operator chains the operation's insert and those of its
  // items, the parent first.
  vorgang("ab1", "laufend", false), item("ab1", 1, "ok", false), item("ab1", 2, "offen", false);
  vorgang("ab2", "erfolg", false), item("ab2", 1, "ok", false), item("ab2", 2, "offen", false);
  vorgang("cd3", "laufend", true), item("cd3", 1, "offen", true);
  vorgang("ef4", "laufend", false), item("ef4", 1, "offen", false), item("ef4", 2, "ok", true);
  vorgang("ef5", "erfolg", false), item("ef5", 1, "ok", false), item("ef5", 2, "ok", false);
  return sql;
}

// Status, whether the change time is later than before and not later than
// now, and the deletion mark's agreement with it, of a row by id.
std::string State(const std::string& table, const std::string& id) {
  // The times are text in a fixed year-to-second format, so comparing them as strings follows
  // time. On a live row the equality with a NULL mark is NULL, which COALESCE turns into "-". An
  // agreeing mark gives 1. The last column, erstellt_am for an operation, shows that a change
  // leaves the creation time alone.
  return "SELECT status, geaendert_am > '2025-06-01 00:00:00' AND geaendert_am <= datetime('now'),"
         " COALESCE(geloescht_am = geaendert_am, '-'), " +
         std::string(table == "vorgang" ? "erstellt_am" : "reihenfolge") + " FROM " + table +
         " WHERE id = '" + Id(id) + "'";
}
// Returns four columns like State, so that one case can join both with UNION ALL. That case wraps
// this query in a subselect because SQLite takes no ORDER BY inside a member of a compound. A 0 in
// the third column means the item was not touched.
std::string Items(const std::string& vorgang_id) {
  return "SELECT reihenfolge, status, geaendert_am > '2025-06-01 00:00:00',"
         " COALESCE(geloescht_am = geaendert_am, '-') FROM vorgang_position WHERE vorgang_id = '" +
         Id(vorgang_id) + "' ORDER BY reihenfolge";
}

// Expected from both directions: when an operation is set to erfolg without a live ok item, and
// when the last ok item of an erfolg operation is set back.
const std::string kGate =
    "fehler: Tor vor Erfolg: status 'erfolg' braucht mindestens eine Position mit status 'ok'\n";

// Each entry gives the name, the words, the expected output and error, then a query with its
// expected rows, where each value is followed by "|". The closing number matches the rows a
// command changes: removing ab1 marks one operation and two items, so 3, while ef4 has one live
// item left to mark, so 2. Refusals stop after the error text.
std::vector<ChangeCase> Cases() {
  // The gate cases differ in what remains. Resetting item 1 of ab2 leaves only an offen item under
  // erfolg and is refused; ef5 still has item 2 ok, and ab1 is not erfolg, so both pass. "01" is
  // read as item 1. The wildcard cases use ids that would hit ab1 if LIKE interpreted them: "a_1"
  // through the underscore, and "ab\1" if the backslash were an escape.
  return {
      {"status erfolg with an ok item",
       {"vorgang", "status", "ab1", "erfolg"},
       "Vorgang geaendert: ab1000000000 (status=erfolg)\n",
       "",
       State("vorgang", "ab1"),
       "erfolg|1|-|2025-01-01 00:00:00|\n",
       1},
      {"status back from erfolg, the id in capitals",
       {"vorgang", "status", "AB2", "laufend"},
       "Vorgang geaendert: ab2000000000 (status=laufend)\n",
       "",
       State("vorgang", "ab2"),
       "laufend|1|-|2025-01-01 00:00:00|\n",
       1},
      {"status erfolg without a live ok item", {"vorgang", "status", "ef4", "erfolg"}, "", kGate},
      {"status fehler needs no ok item",
       {"vorgang", "status", "ef4", "fehler"},
       "Vorgang geaendert: ef4000000000 (status=fehler)\n",
       "",
       State("vorgang", "ef4"),
       "fehler|1|-|2025-01-01 00:00:00|\n",
       1},
      {"an item set ok",
       {"vorgang", "position", "ab2", "2", "ok"},
       "Vorgang geaendert: ab2000000000 (Position 2: ok)\n",
       "",
       Items("ab2"),
       "1|ok|0|-|\n2|ok|1|-|\n",
       1},
      {"the only ok item of an erfolg operation set offen",
       {"vorgang", "position", "ab2", "1", "offen"},
       "",
       kGate},
      {"an ok item of an erfolg operation that has another",
       {"vorgang", "position", "ef5", "01", "offen"},
       "Vorgang geaendert: ef5000000000 (Position 1: offen)\n",
       "",
       Items("ef5"),
       "1|offen|1|-|\n2|ok|0|-|\n",
       1},
      {"the only ok item of an operation that is not erfolg",
       {"vorgang", "position", "ab1", "1", "offen"},
       "Vorgang geaendert: ab1000000000 (Position 1: offen)\n",
       "",
       Items("ab1"),
       "1|offen|1|-|\n2|offen|0|-|\n",
       1},
      {"rm with its live items",
       {"vorgang", "rm", "ab1"},
       "Vorgang entfernt: ab1000000000 (2 Position(en))\n",
       "",
       State("vorgang", "ab1") + " UNION ALL SELECT * FROM (" + Items("ab1") + ")",
       "laufend|1|1|2025-01-01 00:00:00|\n1|ok|1|1|\n2|offen|1|1|\n",
       3},
      {"rm leaves retired items as they were",
       {"vorgang", "rm", "ef4"},
       "Vorgang entfernt: ef4000000000 (1 Position(en))\n",
       "",
       Items("ef4"),
       "1|offen|1|1|\n2|ok|0|1|\n",
       2},
      {"an id that names two",
       {"vorgang", "status", "ab", "fehler"},
       "",
       "fehler: Vorgang \"ab\" mehrdeutig: 2 Treffer\n"},
      {"a retired operation",
       {"vorgang", "rm", "cd3"},
       "",
       "fehler: kein Vorgang mit id-Praefix \"cd3\"\n"},
      {"an unknown id",
       {"vorgang", "position", "ff", "1", "ok"},
       "",
       "fehler: kein Vorgang mit id-Praefix \"ff\"\n"},
      {"an unknown status",
       {"vorgang", "status", "ab1", "Erfolg"},
       "",
       "fehler: ungueltiger status \"Erfolg\" (laufend|erfolg|fehler)\n"},
      {"an unknown item status",
       {"vorgang", "position", "ab1", "1", "OK"},
       "",
       "fehler: position 1: status \"OK\" ungueltig (offen|ok)\n"},
      {"an item number that is none",
       {"vorgang", "position", "ab1", "x", "ok"},
       "",
       "fehler: position \"x\" nicht gefunden\n"},
      {"a missing item",
       {"vorgang", "position", "ab1", "3", "ok"},
       "",
       "fehler: position \"3\" nicht gefunden\n"},
      {"a retired item",
       {"vorgang", "position", "ef4", "2", "offen"},
       "",
       "fehler: position \"2\" nicht gefunden\n"},
      {"status with too few words",
       {"vorgang", "status", "ab1"},
       "",
       "fehler: usage: vorgang status <id> <status>\n"},
      {"position with too few words",
       {"vorgang", "position", "ab1", "1"},
       "",
       "fehler: usage: vorgang position <id> <nr> <status>\n"},
      {"rm without id", {"vorgang", "rm"}, "", "fehler: usage: vorgang rm <id>\n"},
      {"rm with an empty id, which would match every operation",
       {"vorgang", "rm", ""},
       "",
       "fehler: usage: vorgang rm <id>\n"},
      // An id is typed literally: LIKE's wildcards and escape are plain characters.
      {"a percent sign is no wildcard",
       {"vorgang", "rm", "%"},
       "",
       "fehler: kein Vorgang mit id-Praefix \"%\"\n"},
      {"an underscore is no wildcard",
       {"vorgang", "status", "a_1", "fehler"},
       "",
       "fehler: kein Vorgang mit id-Praefix \"a_1\"\n"},
      {"a backslash escapes nothing",
       {"vorgang", "position", "ab\\1", "1", "offen"},
       "",
       "fehler: kein Vorgang mit id-Praefix \"ab\\\\1\"\n"},
  };
}

class VorgangChange : public ChangeCaseTest {
 protected:
  // Supplies the starting rows for the shared case runner. The expected texts in Cases rely on
  // exactly these rows, so a change in Base means checking both.
  std::string BaseSql() const override { return Base(); }
};

// The checking is done by the base class ChangeCaseTest. This file contributes only the starting
// rows and the table of cases.
TEST_P(VorgangChange, Case) { CheckChangeCase(); }

// Test names come from the first text of each entry, so those texts must stay distinct.
INSTANTIATE_TEST_SUITE_P(Table, VorgangChange, ::testing::ValuesIn(Cases()), NameFromWhat());

}  // namespace
}  // namespace korvane::test
