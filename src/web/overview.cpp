// Fills the overview template with the routes' lists. The template is
// prepared once, before the server listens, and only read afterwards by
// every request.
#include "web/overview.h"

#include <string>
#include <string_view>
#include <vector>

#include "web/rows.h"

namespace korvane::web {

namespace {

constexpr std::string_view kTemplateName = "overview.html";

// The sections the template may use: the name of every route's list.
std::vector<std::string_view> ListNames() {
  std::vector<std::string_view> names;
  for (const Route& route : Routes()) {
    if (!route.list.name.empty()) names.push_back(route.list.name);
  }
  return names;
}

// Prepared on first use rather than during static initialisation, whose
// order across files would decide whether the embedded files are there yet.
const Result<PageTemplate>& Prepared() {
  static const Result<PageTemplate> prepared = PrepareOverviewTemplate(TemplateFiles());
  return prepared;
}

}  // namespace

Result<PageTemplate> PrepareOverviewTemplate(std::span<const EmbeddedFile> files) {
  const std::string context(kTemplateName);
  for (const EmbeddedFile& file : files) {
    if (file.name != kTemplateName) continue;
    auto prepared = PageTemplate::Prepare(file.data, ListNames());
    if (!prepared) return Fail(prepared.error().Wrap(context));
    return prepared;
  }
  return Fail(context + ": nicht im Programm enthalten");
}

Status PrepareOverview() { return Prepared().error(); }

Result<RouteBody> RenderOverview(store::Db& db) {
  // A page with a list cut short by an error would look like a fleet with
  // fewer rows: it is the error instead.
  std::vector<RowsResult> lists(Routes().size());
  PageData data;
  for (size_t route = 0; route < Routes().size(); ++route) {
    const OverviewList& list = Routes()[route].list;
    if (list.name.empty()) continue;
    lists[route] = QueryRows(db, list.query);
    if (!lists[route].status.ok()) return Fail(lists[route].status);
    data.emplace(list.name, &lists[route].rows);
  }
  return RouteBody{.text = Prepared()->Execute(data)};
}

}  // namespace korvane::web
