/*
 * Turns a conflict into the localized sentence for it, choosing by the kind of source and, for an
 * invalid chord, by the reason. The reason also has a fixed, untranslated name.
 */
#include "MorveltApp/Core/HotKeys/HotkeyConflict.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string HotkeyConflict::message() const {
  switch (source.kind) {
    case Source::Kind::systemSymbolic:
      // The shortcut's name is optional; without it the general sentence is used.
      if (source.name) return l10n::localizedFormat(textDomain, "Taken by the system: %@", {*source.name});
      return l10n::localized(textDomain, "Taken by a system shortcut");
    case Source::Kind::carbonExclusiveHolder:
      return l10n::localized(textDomain, "Already taken by another application");
    case Source::Kind::reservedByMorvelt:
      return l10n::localizedFormat(textDomain, "Already assigned to: %@", {source.holder.title()});
    // Here the chord itself is at fault, so the overload for the reason supplies the text.
    case Source::Kind::invalid: return message(source.reason);
  }
  return {};
}

std::string HotkeyConflict::message(InvalidReason reason) {
  switch (reason) {
    case InvalidReason::noModifier: return l10n::localized(textDomain, "At least one modifier is needed");
    case InvalidReason::shiftOnly: return l10n::localized(textDomain, "Shift on its own is not a modifier");
  }
  return {};
}

std::string_view HotkeyConflict::rawValue(InvalidReason reason) noexcept {
  switch (reason) {
    case InvalidReason::noModifier: return "noModifier";
    case InvalidReason::shiftOnly: return "shiftOnly";
  }
  return "";
}

}  // namespace morvelt::app
