/*
 * Checks a snippet list against the count and size limits and words the broken one for users and
 * for test output. The check stops at the first limit broken, so one error is reported even if
 * several snippets are too large.
 */
#include "MorveltApp/Core/Libraries/SnippetStoreError.h"

#include <ostream>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using transform::SnippetTemplate;

std::optional<SnippetStoreError> SnippetStoreError::check(const std::vector<transform::Snippet>& snippets) {
  if (snippets.size() > SnippetTemplate::maximumCount) return tooMany();
  for (const auto& snippet : snippets) {
    // `size()` counts bytes, not characters, so an "é" in UTF-8 uses two. A body exactly at the
    // limit passes.
    if (snippet.body.size() > SnippetTemplate::maximumBodyBytes) return tooLarge(snippet.id);
  }
  return std::nullopt;
}

std::string SnippetStoreError::describe() const {
  switch (kind) {
    case Kind::tooLarge: return l10n::localized(textDomain, "a snippet is longer than 64 KB");
    case Kind::tooMany:
      // The cast matches the `%lld` in both forms.
      return l10n::localizedCount(textDomain, "there are more than %lld snippet", "there are more than %lld snippets",
                                  static_cast<long long>(SnippetTemplate::maximumCount));
  }
  return {};
}

void PrintTo(const SnippetStoreError& error, std::ostream* out) {
  if (error.kind == SnippetStoreError::Kind::tooMany) {
    *out << "tooMany";
  } else {
    *out << "tooLarge(" << (error.id ? error.id->uppercased() : std::string("?")) << ")";
  }
}

}  // namespace morvelt::app
