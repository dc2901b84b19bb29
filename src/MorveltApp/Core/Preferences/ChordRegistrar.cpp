/*
 * Words a registration failure; the kind decides which field is read, the other action's title for
 * a duplicate or the status for a refusal.
 */
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string ChordRegistrar::Failure::message() const {
  switch (kind) {
    case Kind::duplicate:
      return l10n::localizedFormat(textDomain, "This chord is already assigned to: %@", {other.title()});
    case Kind::refused: return l10n::localizedFormat(textDomain, "The system refused to register it (%lld)", {status});
  }
  return {};
}

}  // namespace morvelt::app
