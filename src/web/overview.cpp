// Fills the overview template with the three lists. The template is prepared
// once, before the server listens, and only read afterwards by every request.
#include "web/overview.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/embedded.h"
#include "store/host_queries.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"
#include "web/page_template.h"
#include "web/rows.h"

namespace korvane::web {

namespace {

constexpr std::string_view kTemplateName = "overview.html";
constexpr std::array<std::string_view, 3> kLists = {"Hosts", "Vorgaenge", "Secrets"};

[[noreturn]] void TemplateBroken(std::string_view message) {
  std::string text = "fatal: " + std::string(kTemplateName) + ": " + std::string(message) + "\n";
  [[maybe_unused]] ssize_t n = ::write(2, text.data(), text.size());
  std::_Exit(2);
}

// The template is compiled into the program, so a fault here is a fault of
// the build, not of any input. Prepared on first use rather than during
// static initialisation, whose order across files would decide whether the
// embedded files are there yet.
PageTemplate PrepareOnce() {
  for (const EmbeddedFile& file : TemplateFiles()) {
    if (file.name != kTemplateName) continue;
    auto prepared = PageTemplate::Prepare(file.data, kLists);
    if (!prepared) TemplateBroken(prepared.error().message());
    return std::move(*prepared);
  }
  TemplateBroken("nicht im Programm enthalten");
}

const PageTemplate& Overview() {
  static const PageTemplate prepared = PrepareOnce();
  return prepared;
}

}  // namespace

void PrepareOverview() { Overview(); }

OverviewPage RenderOverview(store::Db& db) {
  // Query errors are not shown: each section keeps the rows read before one.
  RowsResult hosts = QueryRows(db, store::kHostOverview);
  RowsResult vorgaenge = QueryRows(db, store::kVorgangOverview);
  RowsResult secrets = QueryRows(db, store::kSecretOverview);
  PageData data = {
      {"Hosts", &hosts.rows}, {"Vorgaenge", &vorgaenge.rows}, {"Secrets", &secrets.rows}};
  return {Overview().Execute(data),
          hosts.status.ok() && vorgaenge.status.ok() && secrets.status.ok()};
}

}  // namespace korvane::web
