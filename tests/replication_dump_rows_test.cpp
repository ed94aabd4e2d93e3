// The dump's row codec against a plain model of the rows: every kind of
// cell in every column, rows copied in any order across the checkpoints, a
// column given twice, texts of every length class, and Clear.
#include "replication/dump_rows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "replication/catalogue.h"

namespace korvane::replication {
namespace {

constexpr size_t kWidth = kMaxSyncColumns;

// What a cell of the model holds; a real is compared bit for bit.
struct Cell {
  DumpCell::Kind kind = DumpCell::kAbsent;
  int64_t integer = 0;
  std::string text;
};

// Fills a DumpRows and the model beside it the same way, and compares the
// two row by row.
class DumpRowsTest : public ::testing::Test {
 protected:
  void AddRow() {
    EXPECT_EQ(rows_.AddRow(), model_.size());
    model_.emplace_back(kWidth);
  }
  void AddInteger(size_t column, int64_t value) {
    DumpCell cell;
    cell.kind = DumpCell::kInteger;
    cell.integer = value;
    rows_.AddCell(column, cell);
    model_.back()[column] = {DumpCell::kInteger, value, ""};
  }
  void AddReal(size_t column, double value) {
    DumpCell cell;
    cell.kind = DumpCell::kReal;
    cell.real = value;
    rows_.AddCell(column, cell);
    model_.back()[column] = {DumpCell::kReal, std::bit_cast<int64_t>(value), ""};
  }
  void AddText(size_t column, const std::string& text) {
    DumpCell cell;
    cell.kind = DumpCell::kText;
    rows_.AddCell(column, cell, text);
    model_.back()[column] = {DumpCell::kText, 0, text};
  }
  // Null, a list or an object: a kind without a value.
  void AddKind(size_t column, DumpCell::Kind kind) {
    DumpCell cell;
    cell.kind = kind;
    rows_.AddCell(column, cell);
    model_.back()[column] = {kind, 0, ""};
  }

  void ExpectRow(size_t row) {
    SCOPED_TRACE("row " + std::to_string(row));
    DumpCell* out = out_;  // reused, as the import reuses its row
    rows_.CopyRow(row, out);
    for (size_t c = 0; c < kWidth; ++c) {
      const Cell& want = model_[row][c];
      ASSERT_EQ(out[c].kind, want.kind) << "column " << c;
      switch (want.kind) {
        case DumpCell::kInteger: EXPECT_EQ(out[c].integer, want.integer) << c; break;
        case DumpCell::kReal:
          EXPECT_EQ(std::bit_cast<int64_t>(out[c].real), want.integer) << c;
          break;
        case DumpCell::kText: EXPECT_EQ(rows_.Text(out[c]), want.text) << c; break;
        default: break;
      }
    }
  }

  // Rows of every shape: some without a member, others with one in every
  // column, every kind, texts whose length takes one to three bytes.
  void FillVaried(size_t count) {
    const std::string texts[] = {"", "a", std::string(127, 'x'), std::string(128, 'y'),
                                 std::string(20000, 'z') + "\xc3\xbc"};
    for (size_t r = 0; r < count; ++r) {
      AddRow();
      for (size_t c = 0; c < kWidth; ++c) {
        if ((r + c) % 5 == 0) continue;  // this column absent
        switch ((r * 7 + c) % 6) {
          case 0: AddKind(c, DumpCell::kNull); break;
          case 1:
            AddInteger(c, r % 2 ? std::numeric_limits<int64_t>::min() : int64_t(r) - 3);
            break;
          case 2: AddReal(c, r % 3 == 0 ? -0.0 : 1.5e300 / double(r + 1)); break;
          case 3:
            AddText(c, texts[(r + c) % std::size(texts)] + std::to_string(r % 2 ? r : 0));
            break;
          case 4: AddKind(c, DumpCell::kArray); break;
          default: AddKind(c, DumpCell::kObject); break;
        }
      }
    }
  }

  DumpRows rows_{kWidth};
  std::vector<std::vector<Cell>> model_;
  DumpCell out_[kWidth];
};

TEST_F(DumpRowsTest, EveryKindInEveryColumnComesBack) {
  FillVaried(12);
  ASSERT_EQ(rows_.size(), 12u);
  for (size_t r = 0; r < rows_.size(); ++r) ExpectRow(r);
}

TEST_F(DumpRowsTest, NumbersKeepEveryBit) {
  AddRow();
  AddInteger(0, std::numeric_limits<int64_t>::max());
  AddInteger(1, std::numeric_limits<int64_t>::min());
  AddReal(2, -0.0);
  AddReal(3, std::numeric_limits<double>::denorm_min());
  AddReal(4, std::nan("1"));
  AddReal(kWidth - 1, -1e300);
  ExpectRow(0);
}

// Over several checkpoints, with empty rows among them: in order, backwards,
// every other row, in strides that land in other checkpoints, one row twice.
TEST_F(DumpRowsTest, RowsCopiedInAnyOrderAcrossCheckpoints) {
  FillVaried(300);
  for (size_t r = 0; r < 300; ++r) ExpectRow(r);
  for (size_t r = 300; r-- > 0;) ExpectRow(r);
  for (size_t r = 0; r < 300; r += 2) ExpectRow(r);
  for (size_t r = 0, step = 0; step < 300; ++step, r = (r + 67) % 300) ExpectRow(r);
  ExpectRow(130);
  ExpectRow(130);
  ExpectRow(131);
}

TEST_F(DumpRowsTest, ColumnGivenTwiceKeepsItsLastValue) {
  AddRow();
  AddText(3, "first");
  AddInteger(3, 42);
  AddInteger(5, 1);
  AddText(5, "second");
  AddKind(7, DumpCell::kObject);
  AddKind(7, DumpCell::kNull);
  ExpectRow(0);
}

// A row that grows after it was copied: the place where the next row
// begins must not be taken from that copy.
TEST_F(DumpRowsTest, RowGrowingAfterItsCopy) {
  AddRow();
  AddText(0, "id-0");
  ExpectRow(0);
  AddText(1, "later");
  AddRow();
  AddText(0, "id-1");
  ExpectRow(1);
  ExpectRow(0);
}

// SQLite binds a null pointer as NULL, not as the empty text.
TEST_F(DumpRowsTest, EmptyTextsAreNeverNullPointers) {
  AddRow();
  AddText(0, "");
  DumpCell out[kWidth];
  rows_.CopyRow(0, out);
  ASSERT_EQ(out[0].kind, DumpCell::kText);
  EXPECT_NE(rows_.Text(out[0]).data(), nullptr);
  EXPECT_EQ(rows_.Text(out[0]).size(), 0u);
  EXPECT_NE(DumpRows().Text(DumpCell()).data(), nullptr);
}

TEST_F(DumpRowsTest, ClearDropsRowsAndMemoryAndKeepsTheWidth) {
  FillVaried(100);
  EXPECT_GT(rows_.HeldBytes(), 0u);
  rows_.Clear();
  model_.clear();
  EXPECT_TRUE(rows_.empty());
  EXPECT_EQ(rows_.size(), 0u);
  EXPECT_EQ(rows_.HeldBytes(), 0u);
  FillVaried(70);  // past the first checkpoint again
  for (size_t r = 70; r-- > 0;) ExpectRow(r);
}

}  // namespace
}  // namespace korvane::replication
