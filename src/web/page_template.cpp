// HTML escaping and the page template: preparing checks every tag once, so
// filling a page in a request cannot fail.
#include "web/page_template.h"

#include <algorithm>
#include <optional>

#include "base/quote.h"

namespace korvane::web {

// Copies runs of plain characters in one piece instead of byte by byte; plain_from marks where the
// run not yet copied begins. For "a<b" the loop appends "a" and "&lt;" at position 1 and sets
// plain_from to 2, and the final append adds "b".
void AppendHtmlEscaped(std::string& out, std::string_view text) {
  size_t plain_from = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    std::string_view entity;
    switch (text[pos]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&#34;"; break;
      case '\'': entity = "&#39;"; break;
      case '+': entity = "&#43;"; break;
      case '\0': entity = "\uFFFD"; break;
      // Continues the for loop, so a plain character joins the current run.
      default: continue;
    }
    out.append(text, plain_from, pos - plain_from);
    out += entity;
    plain_from = pos + 1;
  }
  // After a special last character plain_from equals text.size(), which append accepts and adds
  // nothing for.
  out.append(text, plain_from);
}

namespace {

struct Tag {
  char sigil;  // '#', '^', '/', '!' or 0 for a value
  std::string name;
};

// "# Hosts " gives '#' and "Hosts". The sigil must come directly after the braces: " #Hosts" is a
// value named "#Hosts".
Tag ParseTag(std::string_view inner) {
  Tag tag{0, ""};
  if (!inner.empty() && std::string_view("#^/!").find(inner[0]) != std::string_view::npos) {
    tag.sigil = inner[0];
    inner.remove_prefix(1);
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (!inner.empty() && blank(inner.front())) inner.remove_prefix(1);
  while (!inner.empty() && blank(inner.back())) inner.remove_suffix(1);
  tag.name = inner;
  return tag;
}

Status TemplateError(size_t offset, std::string_view what) {
  return Status::Error("Vorlage, Zeichen " + std::to_string(offset) + ": " + std::string(what));
}

}  // namespace

// One pass over the text. target is where new parts go: the top level, or the body of the open
// section. Offsets in messages count bytes from 0 and point at the tag's "{{".
Result<PageTemplate> PageTemplate::Prepare(std::string_view text,
                                           std::span<const std::string_view> lists) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  PageTemplate prepared;
  std::vector<Part>* target = &prepared.parts_;
  std::optional<std::string> open_section;  // name of the section being filled
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) open = text.size();
    if (open > pos)
      target->push_back({Part::Kind::kText, std::string(text.substr(pos, open - pos)), {}});
    if (open == text.size()) break;
    size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) return Fail(TemplateError(open, "\"{{\" ohne \"}}\""));
    Tag tag = ParseTag(text.substr(open + 2, close - open - 2));
    pos = close + 2;
    // Handled before the check for an empty name, so "{{!}}" is allowed.
    if (tag.sigil == '!') {
      if (pos < text.size() && text[pos] == '\n') ++pos;
      continue;
    }
    if (tag.name.empty()) return Fail(TemplateError(open, "leeres Tag"));
    switch (tag.sigil) {
      case '#':
      case '^':
        if (open_section)
          return Fail(TemplateError(open, "Abschnitt in Abschnitt " + Quote(*open_section)));
        if (std::find(lists.begin(), lists.end(), tag.name) == lists.end()) {
          return Fail(TemplateError(open, "unbekannte Liste " + Quote(tag.name)));
        }
        prepared.parts_.push_back(
            {tag.sigil == '#' ? Part::Kind::kEachRow : Part::Kind::kIfEmpty, tag.name, {}});
        // A pointer into parts_, valid because parts_ does not grow while a section is open:
        // another '#' or '^' is refused above, and everything else goes into the body.
        target = &prepared.parts_.back().body;
        open_section = tag.name;
        break;
      case '/':
        // An empty optional differs from every name, so this catches an end tag without a section
        // as well as one with the wrong name.
        if (open_section != tag.name)
          return Fail(TemplateError(open, "Ende ohne Anfang: " + Quote(tag.name)));
        target = &prepared.parts_;
        open_section.reset();
        break;
      default:
        // While a section is open it is the last top-level part, so back() is that section and
        // exists.
        if (!open_section || prepared.parts_.back().kind != Part::Kind::kEachRow) {
          return Fail(TemplateError(open, "Wert " + Quote(tag.name) + " ausserhalb einer Zeile"));
        }
        target->push_back({Part::Kind::kValue, tag.name, {}});
    }
  }
  if (open_section)
    return Fail(TemplateError(text.size(), "Abschnitt " + Quote(*open_section) + " nicht beendet"));
  return prepared;
}

std::string PageTemplate::Execute(const PageData& data) const {
  std::string out;
  out.reserve(EstimateSize(parts_, data));
  Render(parts_, nullptr, data, out);
  return out;
}

// The page's size before escaping, so that it is written into one buffer
// rather than copied on every doubling.
size_t PageTemplate::EstimateSize(const std::vector<Part>& parts, const PageData& data) {
  // Two rows with 30 bytes of values each and 20 bytes of literal text per row count as 100,
  // returned as 106. Only a reservation: the values count whether or not the template shows them,
  // and kIfEmpty bodies are left out.
  size_t size = 0;
  for (const Part& part : parts) {
    if (part.kind == Part::Kind::kText) size += part.text.size();
    if (part.kind != Part::Kind::kEachRow) continue;
    auto list = data.find(part.text);
    if (list == data.end() || list->second == nullptr) continue;
    size_t literal = 0;
    for (const Part& inner : part.body)
      literal += inner.kind == Part::Kind::kText ? inner.text.size() : 0;
    for (const Row& row : *list->second) {
      size += literal;
      for (const auto& member : row) size += member.second.size();
    }
  }
  return size + size / 16;
}

// Recurses one level at most, as sections do not nest. row is null outside a kEachRow body; kValue
// may dereference it because Prepare admits values only there.
void PageTemplate::Render(const std::vector<Part>& parts, const Row* row, const PageData& data,
                          std::string& out) {
  // Stands in for a missing or null list, so both section kinds treat it as empty.
  static const Rows kNoRows;
  for (const Part& part : parts) {
    switch (part.kind) {
      case Part::Kind::kText: out += part.text; break;
      case Part::Kind::kValue:
        if (auto value = row->find(part.text); value != row->end())
          AppendHtmlEscaped(out, value->second);
        break;
      case Part::Kind::kEachRow:
      case Part::Kind::kIfEmpty: {
        auto list = data.find(part.text);
        const Rows& rows = list != data.end() && list->second != nullptr ? *list->second : kNoRows;
        if (part.kind == Part::Kind::kIfEmpty) {
          if (rows.empty()) Render(part.body, nullptr, data, out);
        } else {
          for (const Row& each : rows) Render(part.body, &each, data, out);
        }
        break;
      }
    }
  }
}

}  // namespace korvane::web
