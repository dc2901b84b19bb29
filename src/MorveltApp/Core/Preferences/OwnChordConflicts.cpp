#include "MorveltApp/Core/Preferences/OwnChordConflicts.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::optional<std::string> OwnChordConflicts::firstConflict(const HotkeyBinding& chord,
                                                            const std::map<HotkeyID, HotkeyBinding>& ours,
                                                            HotkeyID ignoring) {
  const auto modifiers = chord.carbonModifiers & HotkeyBinding::modifierMask;
  if (modifiers == 0) return l10n::localized(textDomain, "At least one modifier is needed");
  if (modifiers == HotkeyBinding::shift) return l10n::localized(textDomain, "Shift on its own is not a modifier");
  for (const auto id : HotkeyID::allCases) {
    if (id == ignoring) continue;
    const auto it = ours.find(id);
    if (it != ours.end() && it->second == chord) {
      return l10n::localizedFormat(textDomain, "Already assigned to: %@", {id.title()});
    }
  }
  return std::nullopt;
}

}  // namespace morvelt::app
