// Looking up live articles by service and version or by id prefix.
#include "store/artikel_queries.h"

#include "base/quote.h"
#include "store/ids.h"

namespace korvane::store {

namespace {

Failure NotFound(std::string_view named) {
  return Fail("artikel " + Quote(named) + " nicht gefunden");
}

}  // namespace

std::string ArtikelAddress(std::string_view dienst, std::string_view version) {
  std::string address(dienst);
  address += ' ';
  address += version;
  return address;
}

Result<std::optional<std::string>> LookupLiveArtikel(Db& db, std::string_view dienst,
                                                     std::string_view version) {
  // Both placeholders are bare, so the values bind in the order of the query's text: dienst, then
  // version.
  return FirstId(db, kArtikelByKey, {dienst, version});
}

Result<std::string> FindLiveArtikel(Db& db, std::string_view dienst, std::string_view version) {
  auto id = LookupLiveArtikel(db, dienst, version);
  if (!id) return Fail(id.error());
  // Two layers: the outer Result carries a database error, the inner optional is empty when no
  // live article matches. Only the second case becomes the "nicht gefunden" text.
  if (!*id) return NotFound(ArtikelAddress(dienst, version));
  return std::move(**id);
}

Result<std::string> FindLiveArtikelByIdPrefix(Db& db, std::string_view prefix) {
  return FindOneByIdPrefix(db, kArtikelByIdPrefix, "artikel", prefix);
}

Result<std::string> FindLiveArtikelRef(Db& db, std::string_view ref) {
  // Searching from the end lets a service have blanks of its own: "open ssl 3.0.13" gives "open
  // ssl" and "3.0.13".
  const size_t blank = ref.rfind(' ');
  if (blank == std::string_view::npos) return FindLiveArtikelByIdPrefix(db, ref);
  auto id = LookupLiveArtikel(db, ref.substr(0, blank), ref.substr(blank + 1));
  if (!id) return Fail(id.error());
  if (!*id) return NotFound(ref);
  return std::move(**id);
}

Result<std::optional<std::string>> FindOptionalArtikelRef(Db& db, std::string_view ref) {
  // Answered here because FindLiveArtikelRef would take the empty text, which has no blank, for an
  // id prefix and return an error.
  if (ref.empty()) return std::optional<std::string>();
  auto id = FindLiveArtikelRef(db, ref);
  if (!id) return Fail(id.error());
  return std::optional<std::string>(std::move(*id));
}

}  // namespace korvane::store
