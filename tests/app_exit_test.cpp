// How the program ends: after any failure the store's handle is closed as
// after a success, so no write-ahead log files stay beside the store, and
// the status and the message are those of the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

// One failing command line with what it must report.
struct ExitCase {
  std::string name;
  std::string setup_sql;  // run on the store after `hosts` made it
  std::vector<std::string> args;
  std::string input;
  int status;
  // Includes the newline; later lines of standard error are not compared.
  std::string first_err_line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ExitCase; without it a failing case is printed as raw bytes.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  // A directory iterator gives no fixed order, and the comparisons need one.
  std::sort(names.begin(), names.end());
  return names;
}

class ExitTest : public CliTest, public ::testing::WithParamInterface<ExitCase> {};

// The first run creates the store and must leave korvane.db alone in the folder, so that an extra
// entry after the second run can only come from the failing command.
TEST_P(ExitTest, LeavesNoWriteAheadLogFiles) {
  const ExitCase& c = GetParam();
  ASSERT_EQ(Run({"hosts"}).status, 0);
  if (!c.setup_sql.empty()) SqlExec(db(), c.setup_sql);
  ASSERT_EQ(Entries(dir_.path()), std::vector<std::string>{"korvane.db"});

  CliResult r = Run(c.args, c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "");
  // Without any newline in the output, npos + 1 wraps to 0 and the substring is empty, which fails
  // against the non-empty expected line.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.first_err_line);
  // Catches a leftover -wal or -shm file, and also a folder "missing" made by the failed sync.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"korvane.db"});
}

// The schema's second script cannot be applied: its tables are gone.
const char kBrokenSchema[] =
    "DELETE FROM _migrations WHERE name = 'schema/0002-geaendert-trigger.sql';"
    "DROP TABLE lieferant;";

// Each case name becomes part of a test name, so it must be unique and use only letters, digits or
// underscores. An unknown command word ends with status 2, the other failures with 1. The
// failedMigration case removes the script's row from _migrations, so the next "hosts" applies that
// script again and stops at the dropped table.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExitTest,
    ::testing::Values(
        ExitCase{"failedCommand",
                 "",
                 {"host", "rm", "nichtda"},
                 "",
                 1,
                 "fehler: host \"nichtda\" nicht gefunden\n"},
        ExitCase{"subcommandUsage",
                 "",
                 {"host", "add", "web01"},
                 "",
                 1,
                 "fehler: usage: host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]\n"},
        ExitCase{"missingSubcommand",
                 "",
                 {"vorgang"},
                 "",
                 1,
                 "fehler: usage: vorgang <add (JSON von stdin) | list | show <id>>\n"},
        ExitCase{"unknownWord", "", {"hostx"}, "", 2, "korvane (vessa) \xe2\x80\x93 usage:\n"},
        ExitCase{"failedImport",
                 "",
                 {"import"},
                 "{not json",
                 1,
                 "fehler: JSON ungueltig: Objekt: Schluessel fehlt (Byte 1)\n"},
        ExitCase{"failedBooking",
                 "",
                 {"vorgang", "add"},
                 "{}",
                 1,
                 "fehler: typ, dienst und admin sind Pflicht\n"},
        ExitCase{"failedSync",
                 "",
                 {"sync", "missing/peer.db"},
                 "",
                 1,
                 "fehler: peer missing/peer.db: der Ordner fehlt\n"},
        ExitCase{"failedMigration",
                 kBrokenSchema,
                 {"hosts"},
                 "",
                 1,
                 "fehler: migration schema/0002-geaendert-trigger.sql: SQL logic error: "
                 "no such table: main.lieferant (1)\n"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvane::test
