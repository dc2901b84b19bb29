#include "MorveltApp/Core/Live/CaretNotices.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

bool CaretNotices::refused(std::string_view bundleID) {
  if (bundleID.empty()) return false;
  silent.emplace(bundleID);
  return told.emplace(bundleID).second;
}

std::string CaretNotices::caretStatus(std::string_view app) {
  return l10n::localizedFormat(
      textDomain, "not correcting in “%@” while you type: it does not report where the cursor is", {std::string(app)});
}

}  // namespace morvelt::app
