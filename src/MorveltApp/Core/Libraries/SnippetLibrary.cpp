/*
 * Supplies the snippet wording and limits that `StoredLibrary` calls through its `Derived`
 * parameter; the loading and saving logic itself lives in that base.
 */
#include "MorveltApp/Core/Libraries/SnippetLibrary.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {


std::string SnippetLibrary::loadFailedText(const std::string& description) {
  return l10n::localized(textDomain, "snippets did not load: ") + description;
}

std::string SnippetLibrary::notLoadedYetText() {
  return l10n::localized(textDomain, "snippets are still loading — wait a moment and try again");
}

std::string SnippetLibrary::unavailableText() {
  return l10n::localized(textDomain, "snippets could not be read — changes are not saved; restart Morvelt");
}

// Also used for a list refused over its limits, where `description` is the limit's text.
std::string SnippetLibrary::writeFailedText(const std::string& description) {
  return l10n::localized(textDomain, "snippets were not saved: ") + description;
}

// The store's `save` runs this same check.
std::optional<SnippetStoreError> SnippetLibrary::limits(const std::vector<transform::Snippet>& snippets) {
  return SnippetStoreError::check(snippets);
}

}  // namespace morvelt::app
