#include "MorveltApp/Core/History/Tools/ResultCard.h"

#include <utility>

#include "MorveltApp/Core/Libraries/TransformMenuModel.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

ResultCard ResultCard::transformed(std::string text, std::string title) {
  return {std::move(text), std::move(title), std::nullopt};
}

ResultCard ResultCard::fixed(std::string text, std::string title, InspectorReport from) {
  return {std::move(text), std::move(title), std::move(from)};
}

std::size_t ResultCard::lineCount(const std::string& text) { return TransformMenuModel::lineCount(text); }

std::string ResultCard::hint() const {
  return l10n::localizedCount(textDomain, "%lld line · ↩ paste · Esc — back", "%lld lines · ↩ paste · Esc — back",
                              static_cast<long long>(lineCount(text)));
}

std::string ResultCard::announcement() {
  return l10n::localized(textDomain, "Result. Return to paste, Escape to go back");
}

}  // namespace morvelt::app
