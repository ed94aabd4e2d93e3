// The column writer: block widths, padding, flush points and what a failing
// listing leaves unwritten.
#include "base/column_writer.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct AlignCase {
  const char* name;
  std::string input;
  std::string expected;
};

class ColumnWriterAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(ColumnWriterAlign, WritesAlignedCells) {
  StringOutStream out;
  ColumnWriter writer(out);
  ASSERT_TRUE(writer.Write(GetParam().input).ok());
  ASSERT_TRUE(writer.Flush().ok());
  EXPECT_EQ(out.text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWriterAlign,
    ::testing::Values(
        AlignCase{"TwoCells", "A\tB\n", "A  B\n"},
        AlignCase{"TwoLines", "x\tlong-value\tz\nlonger-key\tv\tw\n",
                  "x           long-value  z\nlonger-key  v           w\n"},
        AlignCase{"UmlautCountsOnce", "\xc3\xa4\xc3\xb6\tx\nab\ty\n", "\xc3\xa4\xc3\xb6  x\nab  y\n"},
        AlignCase{"LineWithoutTabSplitsBlocks", "a\tb\n(keine)\nlonger\tc\n",
                  "a  b\n(keine)\nlonger  c\n"},
        AlignCase{"TabInValueShiftsCells", "H1\tH2\tH3\nv\tw\tx\ty\n",
                  "H1  H2  H3\nv   w   x  y\n"},
        AlignCase{"EmptyCellBecomesBlanks", "\tb\nlong\tc\n", "      b\nlong  c\n"},
        AlignCase{"ShorterLineEndsInnerBlock", "a\tbb\tc\nxxx\ty\naa\tb\tc\n",
                  "a    bb  c\nxxx  y\naa   b  c\n"},
        AlignCase{"LastCellNotPadded", "HOST\tARCH\tOS\tROLLE\n",
                  "HOST  ARCH  OS  ROLLE\n"},
        AlignCase{"PartialLastLine", "a\tb\nccc\td", "a    b\nccc  d"},
        AlignCase{"InvalidByteCountsAsOne", "\xff\tx\nab\ty\n", "\xff   x\nab  y\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColumnWriter, HoldsLinesUntilALineWithoutTab) {
  StringOutStream out;
  ColumnWriter writer(out);
  ASSERT_TRUE(writer.Write("HOST\tARCH\n").ok());
  EXPECT_EQ(out.text(), "");
  ASSERT_TRUE(writer.Write("(keine Hosts)\n").ok());
  EXPECT_EQ(out.text(), "HOST  ARCH\n(keine Hosts)\n");
}

TEST(ColumnWriter, DroppedWithoutFlushWritesNothing) {
  StringOutStream out;
  {
    ColumnWriter writer(out);
    ASSERT_TRUE(writer.Write("a\tb\nc\td\n").ok());
  }
  EXPECT_EQ(out.text(), "");
}

TEST(ColumnWriter, ReportsTheStreamsError) {
  struct FailingStream : OutStream {
    Status Write(std::string_view) override { return Status::Error("kaputt"); }
  } failing;
  ColumnWriter writer(failing);
  ASSERT_TRUE(writer.Write("a\tb\n").ok());
  Status st = writer.Flush();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message(), "kaputt");
}

}  // namespace
}  // namespace korvane
