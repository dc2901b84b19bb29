/*
 * Picks one menu-bar state from the inputs by priority and maps it to a symbol, which a lit
 * correction flash may replace.
 */
#include "KeyTapCore/MenubarState.h"

namespace morvelt::keytap {

MenubarState MenubarState::resolve(bool engineReady, const std::optional<std::string>& secureHolder, bool userPaused,
                                   AppPolicyBits policy) {
  if (secureHolder) {
    if (!secureHolder->empty()) return pausedBySystem(*secureHolder);
    // A holder with an empty name still pauses, just without a name to show.
    return pausedBySystem(std::nullopt);
  }
  if (!engineReady) return notReady();
  if (userPaused || policy.contains(AppPolicyBits::excluded)) return pausedByUser();
  return active();
}

std::string_view MenubarState::symbolName() const noexcept {
  switch (kind_) {
    case Kind::active: return "morvelt.menubar";
    case Kind::pausedByUser: return "pause.circle";
    case Kind::notReady: return "exclamationmark.triangle";
    case Kind::pausedBySystem: return "lock.fill";
  }
  return "";
}

std::string_view CorrectionFlash::symbol(const MenubarState& over, bool lit) noexcept {
  // Only the active symbol gives way to the checkmark; a lock, pause or warning stays visible.
  if (over.kind() == MenubarState::Kind::active && lit) return symbolName;
  return over.symbolName();
}

bool CorrectionFlash::usesBundledArtwork(const MenubarState& over, bool lit) noexcept {
  // Must stay in step with symbol(): while lit, the checkmark is shown instead of the artwork.
  return over.kind() == MenubarState::Kind::active && !lit;
}

}  // namespace morvelt::keytap
