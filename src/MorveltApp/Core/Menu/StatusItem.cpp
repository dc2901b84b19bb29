/*
 * Maps each status symbol to the resource name of its image, with the program's own icon for a
 * value outside the enumeration.
 */
#include "MorveltApp/Core/Menu/StatusItem.h"

namespace morvelt::app {

std::string_view resourceName(StatusSymbol symbol) noexcept {
  switch (symbol) {
    case StatusSymbol::menubar: return "menubar";
    case StatusSymbol::checkmark: return "checkmark";
    case StatusSymbol::pauseCircle: return "pause.circle";
    case StatusSymbol::exclamationTriangle: return "exclamationmark.triangle";
    case StatusSymbol::lockFill: return "lock.fill";
  }
  return "menubar";
}

}  // namespace morvelt::app
