// The store's copies that an import finds by id: a walk in id order beside
// the dump, with seeks when the dump jumps. Each order of ids is checked
// against the set of ids the table holds, while rows are written between
// the finds as an import writes them.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "replication/catalogue.h"
#include "replication/local_copies.h"
#include "support/case_name.h"
#include "support/memory_store.h"

namespace korvane::test {
namespace {

using replication::LocalCopies;

constexpr int kCandidates = 400;

std::string IdOf(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "k%04d", i);
  return id;
}

struct Order {
  const char* what;
  std::vector<int> (*make)();  // indexes into the candidate ids
};

std::vector<int> Ascending() {
  std::vector<int> order(kCandidates);
  for (int i = 0; i < kCandidates; ++i) order[i] = i;
  return order;
}

const Order kOrders[] = {
    {"ascending, every id", Ascending},
    {"ascending, far apart",
     [] {
       std::vector<int> order;
       for (int i = 0; i < kCandidates; i += 11) order.push_back(i);
       return order;
     }},
    {"ascending, a few steps then a jump",
     [] {
       std::vector<int> order;
       for (int i = 0; i < kCandidates; i += (i % 7 == 0) ? 9 : 1) order.push_back(i);
       return order;
     }},
    {"descending",
     [] {
       std::vector<int> order = Ascending();
       std::ranges::reverse(order);
       return order;
     }},
    {"shuffled",
     [] {
       std::vector<int> order = Ascending();
       std::shuffle(order.begin(), order.end(), std::mt19937(7));
       return order;
     }},
    {"two ascending halves interleaved",
     [] {
       std::vector<int> order;
       for (int i = 0; i < kCandidates / 2; ++i) {
         order.push_back(i);
         order.push_back(i + kCandidates / 2);
       }
       return order;
     }},
};

// A hersteller table that holds two of every three candidates, named after
// their ids, and rows whose ids no text matches: NULL, and BLOBs with the
// bytes of a missing candidate and of one after every text.
class LocalCopiesTest : public MemoryStoreTest, public ::testing::WithParamInterface<Order> {
 protected:
  void SetUp() override {
    MemoryStoreTest::SetUp();
    table_ = replication::kSyncTables[0];
    ASSERT_EQ(table_.name, "hersteller");
    for (int i = 0; i < kCandidates; ++i) {
      ids_.push_back(IdOf(i));
      if (i % 3 != 0) Insert(ids_.back());
    }
    Exec("INSERT INTO hersteller (id, name) VALUES (NULL, 'null id')");
    Exec("INSERT INTO hersteller (id, name) VALUES (CAST('k0003' AS BLOB), 'blob id')");
    Exec("INSERT INTO hersteller (id, name) VALUES (CAST('zzz' AS BLOB), 'blob id')");
  }
  void Exec(const std::string& sql) { ASSERT_TRUE(db_.Exec(sql).ok()) << sql; }
  void Insert(const std::string& id) {
    Exec("INSERT INTO hersteller (id, name) VALUES ('" + id + "', 'n" + id + "')");
    held_.insert(id);
  }

  replication::SyncTable table_;
  std::vector<std::string> ids_;  // the candidates; finds view their bytes
  std::set<std::string> held_;
};

// Two passes in the case's order. In the first, a row the table lacks is
// inserted after its find, and a found row renamed; the second finds every
// candidate, the inserted ones too, with the names the first pass wrote.
TEST_P(LocalCopiesTest, FindsWhatTheTableHolds) {
  auto copies = LocalCopies::Prepare(db_, table_);
  ASSERT_TRUE(copies) << copies.error().message();
  const std::vector<int> order = GetParam().make();
  for (int i : order) {
    const std::string& id = ids_[i];
    auto found = copies->Find(id);
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_EQ(*found, held_.count(id) == 1) << id;
    if (*found) {
      ASSERT_EQ(copies->row().ColumnText(0), id);
      ASSERT_EQ(copies->row().ColumnText(1), "n" + id);
      Exec("UPDATE hersteller SET name = 'u" + id + "' WHERE id = '" + id + "'");
    } else {
      Insert(id);
      Exec("UPDATE hersteller SET name = 'u" + id + "' WHERE id = '" + id + "'");
    }
  }
  copies->Restart();
  for (int i : order) {
    auto found = copies->Find(ids_[i]);
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_TRUE(*found) << ids_[i];
    EXPECT_EQ(copies->row().ColumnText(1), "u" + ids_[i]);
  }
  copies->Restart();
}

INSTANTIATE_TEST_SUITE_P(Orders, LocalCopiesTest, ::testing::ValuesIn(kOrders), NameFromWhat());

}  // namespace
}  // namespace korvane::test
