// The route table against the page template compiled into the program: a
// row whose list the template never shows, a section of the template that no
// route names, or a route that routing cannot reach would each build and
// serve without a word.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "web/overview.h"
#include "web/path.h"
#include "web/routes.h"

namespace korvane::web {
namespace {

// Every route is reached by its own path: clean, so never redirected, and
// the first of its path. A route serves a list exactly when it answers with
// that list's JSON, so every list has its endpoint and the page none.
TEST(WebRoutesTest, EveryRouteIsReachedAndEveryListHasItsJsonRoute) {
  std::set<std::string_view> list_names;
  for (size_t place = 0; place < Routes().size(); ++place) {
    const Route& route = Routes()[place];
    EXPECT_EQ(CleanPath(route.path), route.path);
    EXPECT_EQ(FindRoute(route.path), place) << route.path;
    const bool has_list = !route.list.name.empty();
    EXPECT_EQ(has_list, route.handler == &kListJson) << route.path;
    EXPECT_EQ(has_list, !route.list.query.empty()) << route.path;
    if (has_list) {
      EXPECT_TRUE(list_names.insert(route.list.name).second) << "twice: " << route.list.name;
    }
  }
  EXPECT_EQ(FindRoute("/api"), std::nullopt);
}

// The template prepares with the routes' lists (so each of its sections is
// a route's list), and each list changes the page when it has a row (so the
// template shows each).
TEST(WebRoutesTest, TheTemplateShowsEveryListAndNoOther) {
  auto page = PrepareOverviewTemplate(TemplateFiles());
  ASSERT_TRUE(page) << page.error().message();
  const std::string empty = page->Execute({});
  const Rows one_row = {Row{}};
  for (const Route& route : Routes()) {
    if (route.list.name.empty()) continue;
    EXPECT_NE(page->Execute({{std::string(route.list.name), &one_row}}), empty)
        << route.list.name << " has no section in overview.html";
  }
}

struct TemplateFault {
  const char* what;
  std::vector<EmbeddedFile> files;
  const char* message;
};

class WebOverviewTemplateFault : public ::testing::TestWithParam<TemplateFault> {};

// A template that does not prepare is an error to return, not the end of the
// process.
TEST_P(WebOverviewTemplateFault, IsAnError) {
  const TemplateFault& c = GetParam();
  auto page = PrepareOverviewTemplate(c.files);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, WebOverviewTemplateFault,
    ::testing::Values(
        TemplateFault{
            "missing", {{"other.html", "<p>"}}, "overview.html: nicht im Programm enthalten"},
        TemplateFault{"section without a route",
                      {{"overview.html", "{{#Hosts}}{{/Hosts}}{{#Dienste}}{{/Dienste}}"}},
                      "overview.html: Vorlage, Zeichen 20: unbekannte Liste \"Dienste\""}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane::web
