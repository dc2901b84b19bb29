/*
 * Puts login-item failures into words: describe() gives the localised sentence for the user,
 * caseName() the fixed, untranslated name of the case.
 */
#include "MorveltApp/Core/Login/LoginItemService.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string LoginItemService::Failure::describe() const {
  switch (kind) {
    case Case::programUnknown: return l10n::localized(textDomain, "the program's location is unknown");
    case Case::programPathUnusable:
      return l10n::localized(textDomain, "the program's path cannot be written in an autostart entry");
    case Case::cannotCreateFolder:
      return l10n::localizedFormat(textDomain, "could not create the autostart folder: %@", {detail});
    case Case::cannotWrite:
      return l10n::localizedFormat(textDomain, "could not write the autostart entry: %@", {detail});
    case Case::cannotRemove:
      return l10n::localizedFormat(textDomain, "could not remove the autostart entry: %@", {detail});
    // `refused` already carries a finished description, so it goes out as it is, without a
    // localised sentence around it.
    case Case::refused: return detail;
  }
  // Reached only by a value that names no enumerator. The switch has no default, so a compiler
  // that warns about unhandled enumerators can point at a case added later.
  return detail;
}

std::string_view caseName(LoginItemService::Failure::Case kind) noexcept {
  switch (kind) {
    case LoginItemService::Failure::Case::programUnknown: return "programUnknown";
    case LoginItemService::Failure::Case::programPathUnusable: return "programPathUnusable";
    case LoginItemService::Failure::Case::cannotCreateFolder: return "cannotCreateFolder";
    case LoginItemService::Failure::Case::cannotWrite: return "cannotWrite";
    case LoginItemService::Failure::Case::cannotRemove: return "cannotRemove";
    case LoginItemService::Failure::Case::refused: return "refused";
  }
  // Keeps the result a valid string even for a number cast to the enumeration.
  return "?";
}

}  // namespace morvelt::app
