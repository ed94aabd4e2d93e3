// The rows of host variables, memberships and group variables: ids that
// every copy derives alike, and what setting and retiring one row does to
// its value, deletion mark and change time.
#include <gtest/gtest.h>

#include <string>

#include "store/change.h"
#include "store/host_variables.h"
#include "support/memory_store.h"

namespace korvane::test {
namespace {

// The ids are part of the dump format: copies made by other builds must
// derive the same. The expected texts come from an independent
// implementation of name-based UUIDs (Python's uuid.uuid5).
TEST(DerivedIds, AreNameBasedUuidsOfTableOwnerAndKey) {
  const std::string host = "6d1c18bd5ac14f0e9a3b2c1d0e9f8a7b";
  EXPECT_EQ(store::HostVariableId(host, "ansible_user"), "614385820bde56de9d8d1d150ee242d1");
  EXPECT_EQ(store::HostGroupId(host, "web"), "60896a2b8f975e0f94fb26192e22b4d9");
  EXPECT_EQ(store::GroupVariableId("web", "http_port"), "d4458d5083bf590c86ace380acf61b11");
  EXPECT_EQ(store::GroupVariableId("gr\xc3\xbcn", "x"), "abf04dce86985a5f9dfc6948f7141734");
  // The separator keeps owner and key apart.
  EXPECT_NE(store::GroupVariableId("ab", "c"), store::GroupVariableId("a", "bc"));
  EXPECT_NE(store::HostVariableId(host, "web"), store::HostGroupId(host, "web"));
}

class HostVariableRows : public MemoryStoreTest {
 protected:
  void SetUp() override {
    MemoryStoreTest::SetUp();
    ASSERT_TRUE(
        db_.Exec("INSERT INTO host (id, name, arch, os) VALUES ('h1', 'web', 'amd64', 'd')").ok());
  }

  // value|deleted|change time of the row id.
  std::string Row(const std::string& id) {
    auto stmt = db_.Prepare(
        "SELECT wert || '|' || (geloescht_am IS NOT NULL) || '|' || geaendert_am"
        " FROM host_variable WHERE id = ?",
        {id});
    EXPECT_TRUE(stmt);
    auto row = stmt->Step();
    return row && *row ? std::string(stmt->ColumnText(0)) : "none";
  }

  void Backdate() {
    ASSERT_TRUE(db_.Exec("UPDATE host_variable SET geaendert_am = '2020-01-01 00:00:00'").ok());
  }

  store::Setting Set(const char* value) {
    auto set = store::SetHostVariable(db_, "h1", "ansible_user", value);
    EXPECT_TRUE(set) << set.error().message();
    return set.value_or(store::Setting::kUnchanged);
  }
};

TEST_F(HostVariableRows, SetChangeRetireAndSetAgain) {
  const std::string id = store::HostVariableId("h1", "ansible_user");
  EXPECT_EQ(Set(""), store::Setting::kUnchanged);
  EXPECT_EQ(*store::HostVariableTablesExist(db_), true);
  EXPECT_EQ(Row(id), "none");

  const struct {
    const char* value;
    store::Setting setting;
    const char* row_start;  // value|deleted|
  } steps[] = {
      {"deploy", store::Setting::kAdded, "deploy|0|"},
      {"deploy", store::Setting::kUnchanged, "deploy|0|2020-01-01 00:00:00"},
      {"root", store::Setting::kChanged, "root|0|"},
      {"", store::Setting::kRetired, "root|1|"},
      {"", store::Setting::kUnchanged, "root|1|2020-01-01 00:00:00"},
      {"admin", store::Setting::kAdded, "admin|0|"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.value);
    if (Row(id) != "none") Backdate();
    EXPECT_EQ(Set(step.value), step.setting);
    const std::string row = Row(id);
    EXPECT_TRUE(row.starts_with(step.row_start)) << row;
    // Every change gets a later change time than the one before.
    if (step.setting != store::Setting::kUnchanged) {
      EXPECT_GT(row.substr(row.rfind('|') + 1), "2020-01-01 00:00:00") << row;
    }
  }
  auto rows = db_.Prepare("SELECT count(*) FROM host_variable");
  ASSERT_TRUE(rows && *rows->Step());
  EXPECT_EQ(rows->ColumnInt64(0), 1);
}

TEST_F(HostVariableRows, MembershipsComeAndGo) {
  auto added = store::SetHostGroup(db_, "h1", "web", true);
  ASSERT_TRUE(added);
  EXPECT_EQ(*added, store::Setting::kAdded);
  EXPECT_EQ(*store::SetHostGroup(db_, "h1", "web", true), store::Setting::kUnchanged);
  EXPECT_EQ(*store::SetHostGroup(db_, "h1", "web", false), store::Setting::kRetired);
  EXPECT_EQ(*store::SetHostGroup(db_, "h1", "web", false), store::Setting::kUnchanged);
  EXPECT_EQ(*store::SetHostGroup(db_, "h1", "web", true), store::Setting::kAdded);
  auto rows = db_.Prepare("SELECT count(*) FROM host_gruppe WHERE geloescht_am IS NULL");
  ASSERT_TRUE(rows && *rows->Step());
  EXPECT_EQ(rows->ColumnInt64(0), 1);
}

TEST_F(HostVariableRows, AHostThatIsNotThereIsRefused) {
  auto set = store::SetHostVariable(db_, "nobody", "a", "b");
  ASSERT_FALSE(set);
  EXPECT_NE(set.error().message().find("FOREIGN KEY"), std::string::npos) << set.error().message();
}

// A row at the last change time the store can write refuses a change, as
// every row does (store/change.h), and is left as it was.
TEST_F(HostVariableRows, ARowAtTheLastTimeRefusesAChange) {
  ASSERT_EQ(Set("deploy"), store::Setting::kAdded);
  ASSERT_TRUE(db_.Exec("UPDATE host_variable SET geaendert_am = '9999-12-31 23:59:59'").ok());
  const std::string id = store::HostVariableId("h1", "ansible_user");
  for (const char* value : {"root", ""}) {
    auto set = store::SetHostVariable(db_, "h1", "ansible_user", value);
    ASSERT_FALSE(set) << value;
    EXPECT_EQ(set.error().message(),
              "host_variable " + id.substr(0, 12) +
                  ": geaendert_am \"9999-12-31 23:59:59\" laesst keine spaetere Aenderungszeit "
                  "zu; nichts geaendert");
  }
  EXPECT_EQ(Row(id), "deploy|0|9999-12-31 23:59:59");
  EXPECT_EQ(Set("deploy"), store::Setting::kUnchanged);
}

// One writer for many rows of all three tables, as an import of a fleet
// uses it.
TEST_F(HostVariableRows, OneWriterForManyRows) {
  auto writer = store::HostVariableWriter::Open(db_);
  ASSERT_TRUE(writer) << writer.error().message();
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(*writer->SetHostVariable("h1", "k" + n, n), store::Setting::kAdded);
    ASSERT_EQ(*writer->SetHostGroup("h1", "g" + n, true), store::Setting::kAdded);
    ASSERT_EQ(*writer->SetGroupVariable("g" + n, "k", n), store::Setting::kAdded);
    ASSERT_EQ(*writer->SetHostVariable("h1", "k" + n, n + "x"), store::Setting::kChanged);
  }
  auto rows = db_.Prepare(
      "SELECT (SELECT count(*) FROM host_variable WHERE wert LIKE '%x') ||"
      " (SELECT count(*) FROM host_gruppe) || (SELECT count(*) FROM gruppe_variable)");
  ASSERT_TRUE(rows && *rows->Step());
  EXPECT_EQ(rows->ColumnText(0), "505050");
}

}  // namespace
}  // namespace korvane::test
