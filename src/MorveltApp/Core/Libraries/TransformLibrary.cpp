#include "MorveltApp/Core/Libraries/TransformLibrary.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {


std::string TransformLibrary::loadFailedText(const std::string& description) {
  return l10n::localized(textDomain, "transforms did not load: ") + description;
}

std::string TransformLibrary::notLoadedYetText() {
  return l10n::localized(textDomain, "transforms are still loading — wait a moment and try again");
}

std::string TransformLibrary::unavailableText() {
  return l10n::localized(textDomain, "transforms could not be read — changes are not saved; restart Morvelt");
}

std::string TransformLibrary::writeFailedText(const std::string& description) {
  return l10n::localized(textDomain, "transforms were not saved: ") + description;
}

std::optional<SnippetStoreError> TransformLibrary::limits(const std::vector<transform::TransformChain>& /*chains*/) {
  return std::nullopt;
}

}  // namespace morvelt::app
