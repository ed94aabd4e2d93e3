// Test support for unit tests of the store's own code: a migrated store in
// memory, new for every test.
#pragma once
#include <gtest/gtest.h>

#include <utility>

#include "store/migrate.h"
#include "store/open.h"

namespace korvane::test {

class MemoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Open(":memory:", store::Mode::kShared);
    ASSERT_TRUE(opened) << opened.error().message();
    db_ = std::move(*opened);
    ASSERT_TRUE(store::Migrate(db_, store::SchemaFiles()).status.ok());
  }
  store::Db db_;
};

}  // namespace korvane::test
