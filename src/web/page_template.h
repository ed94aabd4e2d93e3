// HTML output of the overview: the one escaping function every inserted value
// passes through, and a small template of literal text, values and row lists.
#pragma once
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "web/rows.h"

namespace korvane::web {

// & < > " ' + as &amp; &lt; &gt; &#34; &#39; &#43;, NUL as U+FFFD; safe in
// element text and in a quoted attribute alike.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// The lists a page is filled from, by name.
using PageData = std::map<std::string, const Rows*, std::less<>>;

// A page template, prepared once and then only read (safe to share between
// threads). Its tags:
//   {{#List}}...{{/List}}  the enclosed text once per row of List
//   {{^List}}...{{/List}}  the enclosed text when List has no rows
//   {{column}}             the current row's value, escaped by AppendHtmlEscaped
//   {{! comment }}         dropped, with the line feed right after it
// Sections do not nest; values stand only inside a row section. One line
// feed at the very end of the text is dropped, so a page can end right
// after its last tag.
class PageTemplate {
 public:
  // Checks the text's tags; list names must be among lists.
  static Result<PageTemplate> Prepare(std::string_view text,
                                      std::span<const std::string_view> lists);

  // The page for data; a list missing from data counts as empty, a column
  // missing from a row as "".
  std::string Execute(const PageData& data) const;

 private:
  struct Part {
    enum class Kind { kText, kValue, kEachRow, kIfEmpty } kind;
    std::string text;        // literal text, column or list name
    std::vector<Part> body;  // for the two section kinds
  };
  static void Render(const std::vector<Part>& parts, const Row* row, const PageData& data,
                     std::string& out);
  static size_t EstimateSize(const std::vector<Part>& parts, const PageData& data);

  std::vector<Part> parts_;
};

}  // namespace korvane::web
