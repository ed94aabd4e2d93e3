// CSV records: the edge cases a spreadsheet's export brings (quotes, line
// breaks inside fields, a byte order mark, CRLF), the line each record
// begins on, the refusals with the line they name, and that what is
// written reads back as the same fields.
#include "base/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"

namespace korvane {
namespace {

// Feeds small CSV texts to the reader and compares the records or the error message, then sends
// fields through the writer and back. Successful reads are flattened to one string per record, so
// that a case can state line number and fields together. Refusals are compared as whole messages,
// including the file name handed to the reader.
struct ReadCase {
  const char* what;
  std::string text;
  // Each record as its line and fields joined by "|".
  std::vector<std::string> records;
};

std::vector<std::string> Flat(const std::vector<CsvRecord>& records) {
  std::vector<std::string> flat;
  for (const CsvRecord& record : records) {
    std::string line = std::to_string(record.line) + ":";
    for (size_t i = 0; i < record.fields.size(); ++i) {
      if (i > 0) line += '|';
      line += record.fields[i];
    }
    flat.push_back(line);
  }
  return flat;
}

class CsvReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadTest, FieldsAndLines) {
  auto records = ReadCsv(GetParam().text, "f.csv");
  // Stops here on a refusal, since the next line dereferences the result.
  ASSERT_TRUE(records) << records.error().message();
  EXPECT_EQ(Flat(*records), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    ::testing::Values(
        ReadCase{"plain with LF", "name,arch\nweb,amd64\n", {"1:name|arch", "2:web|amd64"}},
        ReadCase{"CRLF and no final line end", "a,b\r\nc,d", {"1:a|b", "2:c|d"}},
        ReadCase{"a CR alone ends a line too", "a\rb,\"x\ry\"\rc\n", {"1:a", "2:b|x\ry", "4:c"}},
        ReadCase{"quoted comma and doubled quote", "a,\"x, \"\"y\"\"\"\n", {"1:a|x, \"y\""}},
        ReadCase{"line breaks inside a field keep the next record's line",
                 "a,\"eins\nzwei\r\ndrei\"\nb,c\n",
                 {"1:a|eins\nzwei\r\ndrei", "4:b|c"}},
        ReadCase{"byte order mark dropped", "\xEF\xBB\xBFname\nx\n", {"1:name", "2:x"}},
        ReadCase{"blank lines skipped, lines still counted", "a\n\n\r\nb\n", {"1:a", "4:b"}},
        ReadCase{"empty fields", ",,\n\"\",x\n", {"1:||", "2:|x"}},
        ReadCase{"UTF-8 kept", "M\xc3\xbcller,\xe2\x82\xac\n", {"1:M\xc3\xbcller|\xe2\x82\xac"}},
        ReadCase{"nothing", "", {}}),
    test::NameFromWhat());

struct RefusalCase {
  const char* what;
  std::string text;
  std::string message;
};

class CsvRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CsvRefusalTest, NamesTheLine) {
  auto records = ReadCsv(GetParam().text, "f.csv");
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRefusalTest,
    ::testing::Values(RefusalCase{"quote inside an unquoted field", "a,b\nc,d\"e\n",
                                  "f.csv Zeile 2: Anfuehrungszeichen mitten im Feld"},
                      RefusalCase{"text after a closing quote", "a\n\"b\"c\n",
                                  "f.csv Zeile 2: Anfuehrungszeichen mitten im Feld"},
                      RefusalCase{
                          "quote never closed names the line it opened on", "a\n\nb,\"c\nd\ne\n",
                          "f.csv Zeile 3: Anfuehrungszeichen bis zum Ende nicht geschlossen"},
                      RefusalCase{"not UTF-8", "a\nb\xff\n", "f.csv Zeile 2: kein UTF-8"}),
    test::NameFromWhat());

TEST(CsvWriteTest, EveryFieldQuotedAndReadBack) {
  const std::vector<std::string> fields = {"",           "plain",          "a,b",
                                           "say \"hi\"", "zwei\r\nZeilen", "M\xc3\xbcller"};
  // The views point into `fields`, which has to outlive them and stay unchanged.
  std::vector<std::string_view> views(fields.begin(), fields.end());
  std::string text;
  AppendCsvRecord(text, views);
  // The second record ends in a bare LF instead of the default line end, and both must read back
  // alike.
  AppendCsvRecord(text, views, "\n");
  // Even the empty and the plain field get quotes, and a quote inside a field is doubled.
  EXPECT_TRUE(text.starts_with("\"\",\"plain\",\"a,b\",\"say \"\"hi\"\"\",\"zwei\r\nZeilen\","))
      << text;
  auto records = ReadCsv(text, "f.csv");
  ASSERT_TRUE(records) << records.error().message();
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].fields, fields);
  EXPECT_EQ((*records)[1].fields, fields);
  EXPECT_EQ((*records)[1].line, 3u);  // the first spans two lines
}

}  // namespace
}  // namespace korvane
