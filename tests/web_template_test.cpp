// The page template and its escaping in isolation: faults in a template are
// found when it is prepared, and every inserted value is escaped.
#include <gtest/gtest.h>

#include <array>

#include "support/case_name.h"
#include "web/page_template.h"

namespace korvane::web {
namespace {

// The list names that Prepare accepts in a section tag. "Rows" is the only one, which makes
// "{{#Other}}" a fault.
constexpr std::array<std::string_view, 1> kLists = {"Rows"};

// One prepared page is executed twice, first with two rows and then with none, which selects the
// "{{^Rows}}" branch. A name that the row lacks gives empty text, and neither the newline after
// the comment tag nor the one at the end reaches the output.
TEST(WebTemplateTest, FillsRowsEscapedAndEmptyBranch) {
  auto page = PageTemplate::Prepare(
      "{{! comment line }}\n<ul>{{#Rows}}<li class=\"s-{{ v }}\">{{v}}|{{missing}}</li>{{/Rows}}"
      "{{^Rows}}<li>(keine)</li>{{/Rows}}</ul>\n",
      kLists);
  ASSERT_TRUE(page) << page.error().message();
  // The length 9 keeps the NUL and the z behind it in the value; the page shows that NUL as
  // U+FFFD.
  Rows rows = {{{"v", std::string("a&<>\"'+\0z", 9)}}, {{"v", "ok"}}};
  EXPECT_EQ(
      page->Execute({{"Rows", &rows}}),
      "<ul><li "
      "class=\"s-a&amp;&lt;&gt;&#34;&#39;&#43;\uFFFDz\">a&amp;&lt;&gt;&#34;&#39;&#43;\uFFFDz|</li>"
      "<li class=\"s-ok\">ok|</li></ul>");
  Rows none;
  EXPECT_EQ(page->Execute({{"Rows", &none}}), "<ul><li>(keine)</li></ul>");
}

struct FaultCase {
  const char* what;
  const char* text;
  const char* message;
};

class WebTemplateFault : public ::testing::TestWithParam<FaultCase> {};

// No rows are supplied and Execute is not called: the fault has to come from the template text
// alone.
TEST_P(WebTemplateFault, IsFoundWhenPrepared) {
  const FaultCase& c = GetParam();
  auto page = PageTemplate::Prepare(c.text, kLists);
  ASSERT_FALSE(page) << c.text;
  EXPECT_EQ(page.error().message(), c.message) << c.text;
}

// The number in a message is a zero-based offset into the template. For "a {{v" it is 2, where the
// tag opens; for a section left open it is the end of the text, 10 for "{{#Rows}}x". A value in
// the empty branch is a fault because that branch has no row to take it from.
INSTANTIATE_TEST_SUITE_P(
    Templates, WebTemplateFault,
    ::testing::Values(FaultCase{"unclosed tag", "a {{v", "Vorlage, Zeichen 2: \"{{\" ohne \"}}\""},
                      FaultCase{"value outside a row", "{{v}}",
                                "Vorlage, Zeichen 0: Wert \"v\" ausserhalb einer Zeile"},
                      FaultCase{"value in the empty branch", "{{^Rows}}{{v}}{{/Rows}}",
                                "Vorlage, Zeichen 9: Wert \"v\" ausserhalb einer Zeile"},
                      FaultCase{"unknown list", "{{#Other}}{{/Other}}",
                                "Vorlage, Zeichen 0: unbekannte Liste \"Other\""},
                      FaultCase{"section in a section", "{{#Rows}}{{#Rows}}",
                                "Vorlage, Zeichen 9: Abschnitt in Abschnitt \"Rows\""},
                      FaultCase{"end without start", "{{/Rows}}",
                                "Vorlage, Zeichen 0: Ende ohne Anfang: \"Rows\""},
                      FaultCase{"section not ended", "{{#Rows}}x",
                                "Vorlage, Zeichen 10: Abschnitt \"Rows\" nicht beendet"},
                      FaultCase{"empty tag", "{{ }}", "Vorlage, Zeichen 0: leeres Tag"}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane::web
