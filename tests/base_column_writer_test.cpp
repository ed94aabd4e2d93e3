// The column writer: block widths, padding, flush points and what a failing
// listing leaves unwritten.
#include "base/column_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace korvane {
namespace {

// Each case is written in one piece and then flushed, so expected is the complete output for
// input. gtest takes name as the last part of the test's name, so it must be unique in the table
// and made of letters and digits.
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
  // Lines with tabs are held until a line without one or a flush; without this call TwoCells would
  // compare with an empty text.
  ASSERT_TRUE(writer.Flush().ok());
  EXPECT_EQ(out.text(), GetParam().expected);
}

// A column is as wide as its widest tab-ended cell plus two blanks, measured over neighbouring
// lines. In ShorterLineEndsInnerBlock column 0 spans three lines and takes 3 + 2; the y of the
// middle line has no tab, so bb and b are measured apart, 2 + 2 and 1 + 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnWriterAlign,
    ::testing::Values(AlignCase{"TwoCells", "A\tB\n", "A  B\n"},
                      AlignCase{"TwoLines", "x\tlong-value\tz\nlonger-key\tv\tw\n",
                                "x           long-value  z\nlonger-key  v           w\n"},
                      AlignCase{"UmlautCountsOnce", "\xc3\xa4\xc3\xb6\tx\nab\ty\n",
                                "\xc3\xa4\xc3\xb6  x\nab  y\n"},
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

// A value of a million tabs makes a line of a million cells; it is aligned
// like any other line, in memory proportional to it.
TEST(ColumnWriter, LineOfAMillionCells) {
  const size_t kTabs = 1000000;
  StringOutStream out;
  ColumnWriter writer(out);
  // Each tab of the run ends an empty cell, which becomes 0 + 2 blanks, so y stands behind two
  // blanks per tab.
  ASSERT_TRUE(writer.Write("A\tB\nx\t" + std::string(kTabs, '\t') + "y\n").ok());
  ASSERT_TRUE(writer.Flush().ok());
  // Column 0 spans both lines; each further column only the second.
  EXPECT_TRUE(out.text() == "A  B\nx  " + std::string(2 * kTabs, ' ') + "y\n");
}

// The aligned text as the rule defines it, line by line: a tab-ended cell
// is padded to the widest cell of its column among the neighbouring lines
// that all have a tab-ended cell there.
std::string AlignedByDefinition(const std::vector<std::vector<std::string>>& lines) {
  // The number of tab-ended cells. A line needs at least one cell, or size() - 1 would wrap
  // around.
  const auto columns = [&](size_t l) { return lines[l].size() - 1; };
  std::string text;
  for (size_t l = 0; l < lines.size(); ++l) {
    for (size_t k = 0; k < lines[l].size(); ++k) {
      text += lines[l][k];
      if (k == columns(l)) break;
      // The block grows from line l in both directions and stops at the first neighbour without a
      // tab-ended cell in column k.
      size_t first = l, last = l;
      while (first > 0 && columns(first - 1) > k) --first;
      while (last + 1 < lines.size() && columns(last + 1) > k) ++last;
      size_t width = 0;
      for (size_t i = first; i <= last; ++i) width = std::max(width, RuneCount(lines[i][k]));
      // Line l is part of its own block, so width is at least its count and the subtraction cannot
      // wrap.
      text.append(width + 2 - RuneCount(lines[l][k]), ' ');
    }
    text += '\n';
  }
  return text;
}

TEST(ColumnWriter, RandomListingsMatchTheDefinition) {
  std::mt19937 random(13);
  const std::string pieces[] = {"a", "bb", "\xc3\xa4", ""};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<std::string>> lines(random() % 12);
    std::string input;
    for (auto& line : lines) {
      // One to six cells: a line of one has no tab and splits the blocks around it.
      line.resize(1 + random() % 6);
      for (std::string& cell : line) {
        for (int n = static_cast<int>(random() % 5); n > 0; --n) cell += pieces[random() % 4];
        input += cell;
        input += &cell == &line.back() ? '\n' : '\t';
      }
    }
    StringOutStream out;
    ColumnWriter writer(out);
    ASSERT_TRUE(writer.Write(input).ok());
    ASSERT_TRUE(writer.Flush().ok());
    ASSERT_EQ(out.text(), AlignedByDefinition(lines)) << "round " << round << ":\n" << input;
  }
}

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
    // The inner scope destroys the writer with two lines still held; it must drop them, not write
    // them out.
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
  // The line is only held here, so the stream's error cannot show before Flush.
  ASSERT_TRUE(writer.Write("a\tb\n").ok());
  Status st = writer.Flush();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.message(), "kaputt");
}

}  // namespace
}  // namespace korvane
