// The dump reaches its output whole or not at all, whatever the output is: a
// file written at its end or appended to (cut back on failure), a file
// written in its middle, memory, a pipe (through a temporary file, or memory
// when no temporary file can be made). The text is handed on a megabyte at a
// time, so the stores here are large enough to be handed on several times
// before the table that fails.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/io.h"
#include "replication/dump_writer.h"
#include "support/case_name.h"
#include "support/cli.h"
#include "support/memory_store.h"
#include "support/refusal.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

// About 2.5 MB of dump in hersteller, which comes before lager in the dump.
constexpr const char* kManyRows = R"sql(
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000)
  INSERT INTO hersteller (id, name, kommentar, erstellt_am, geaendert_am)
  SELECT printf('%08d', i), 'Hersteller Müller & Söhne ' || i, 'Größe <' || i || '>' || char(9),
         '2024-01-01 00:00:00', '2024-01-01 00:00:00' FROM n;
)sql";
// An infinite real has no JSON form.
constexpr const char* kFailingRow =
    "PRAGMA foreign_keys = OFF;"
    "INSERT INTO lager (id, artikel_id, speicher_art, hash, groesse)"
    " VALUES ('l', 'x', 's', 'h', 1e999);";
constexpr const char* kFailure = "lager.groesse: unendliche Zahl hat keine JSON-Form";

enum class Target { kFileAtEnd, kFileAppended, kFileInItsMiddle, kMemory };

struct OutputCase {
  const char* what;
  Target target;
  std::string before;  // what the output held
  off_t offset;        // where a file is written from
};

class ExportOutput : public MemoryStoreTest, public ::testing::WithParamInterface<OutputCase> {
 protected:
  // Exports into the case's output and gives back the status and what the
  // output holds afterwards.
  std::pair<Status, std::string> ExportInto() {
    const OutputCase& c = GetParam();
    if (c.target == Target::kMemory) {
      StringOutStream out;
      EXPECT_TRUE(out.Write(c.before).ok());
      Status st = replication::Export(db_, out);
      return {st, out.text()};
    }
    const std::string path = dir_ / "dump.json";
    WriteFile(path, c.before);
    const int flags = O_WRONLY | (c.target == Target::kFileAppended ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::lseek(fd, c.offset, SEEK_SET), c.offset);
    FdOutStream out(fd);
    Status st = replication::Export(db_, out);
    ::close(fd);
    return {st, ReadFile(path)};
  }

  std::string Reference() {
    StringOutStream out;
    EXPECT_TRUE(replication::Export(db_, out).ok());
    return out.text();
  }

  TempDir dir_;
};

TEST_P(ExportOutput, WholeDumpAfterWhatWasThere) {
  ASSERT_TRUE(db_.Exec(kManyRows).ok());
  const std::string dump = Reference();
  ASSERT_GT(dump.size(), size_t{2} << 20);
  auto [status, held] = ExportInto();
  ASSERT_TRUE(status.ok()) << status.message();
  const OutputCase& c = GetParam();
  // A file written in its middle is overwritten from there on.
  const size_t kept =
      c.target == Target::kFileInItsMiddle ? static_cast<size_t>(c.offset) : c.before.size();
  EXPECT_TRUE(held == c.before.substr(0, kept) + dump) << held.size() << " bytes";
}

TEST_P(ExportOutput, FailingTableLeavesItAsItWas) {
  ASSERT_TRUE(db_.Exec(kManyRows).ok());
  ASSERT_TRUE(db_.Exec(kFailingRow).ok());
  auto [status, held] = ExportInto();
  EXPECT_EQ(status.message(), kFailure);
  EXPECT_TRUE(held == GetParam().before) << held.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ExportOutput,
    ::testing::Values(OutputCase{"file written at its end", Target::kFileAtEnd, "vorher\n", 7},
                      OutputCase{"empty file", Target::kFileAtEnd, "", 0},
                      OutputCase{"file appended to", Target::kFileAppended, "vorher\n", 0},
                      OutputCase{"file written in its middle", Target::kFileInItsMiddle,
                                 "vorher\nnachher\n", 7},
                      OutputCase{"memory", Target::kMemory, "vorher\n", 0}),
    NameFromWhat());

class ExportPipe : public CliTest {
 protected:
  CliResult Export(EnvChanges env) {
    RunOptions options;
    options.cwd = dir_.path();
    options.env = std::move(env);
    return RunKorvane({"export"}, options);
  }
};

// A pipe cannot take bytes back: the dump waits in a temporary file, or in
// memory when the temporary folder is missing, until it is whole.
TEST_F(ExportPipe, WholeOrNothingWithAndWithoutATemporaryFolder) {
  InitStore();
  SqlExec(db(), kManyRows);
  const CliResult whole = Export({});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.out.size(), size_t{2} << 20);
  const CliResult without = Export({{"TMPDIR", dir_ / "fehlt"}});
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_TRUE(without.out == whole.out) << without.out.size() << " bytes";

  SqlExec(db(), kFailingRow);
  ExpectRefused(Export({}), std::string("fehler: ") + kFailure + "\n");
  ExpectRefused(Export({{"TMPDIR", dir_ / "fehlt"}}), std::string("fehler: ") + kFailure + "\n");
}

}  // namespace
}  // namespace korvane::test
