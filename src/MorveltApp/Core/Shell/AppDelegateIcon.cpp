// The status icon: what the application's state looks like at a glance, and the short check
// mark after an applied correction.

#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

bool AppDelegate::userPaused() const { return pauseState_.isPaused(nowMilliseconds()); }

keytap::MenubarState AppDelegate::menubarState() {
  return keytap::MenubarState::resolve(corrector_.has_value(), secureHolder_, userPaused(),
                                       profiles_.policy(tracker_.current));
}

StatusSymbol AppDelegate::symbolFor(const keytap::MenubarState& state, bool lit) noexcept {
  switch (state.kind()) {
    case keytap::MenubarState::Kind::active: return lit ? StatusSymbol::checkmark : StatusSymbol::menubar;
    case keytap::MenubarState::Kind::pausedByUser: return StatusSymbol::pauseCircle;
    case keytap::MenubarState::Kind::notReady: return StatusSymbol::exclamationTriangle;
    case keytap::MenubarState::Kind::pausedBySystem: return StatusSymbol::lockFill;
  }
  return StatusSymbol::menubar;
}

void AppDelegate::applyIcon() {
  if (statusItem_ == nullptr) return;
  const bool lit = flash_.isLit(env_.clock.uptimeNanoseconds());
  // The text shows when the image cannot be drawn.
  statusItem_->setIcon(symbolFor(menubarState(), lit), l10n::localized(textDomain, "Mv"));
}

void AppDelegate::flashCorrection() {
  const std::uint64_t now = env_.clock.uptimeNanoseconds();
  flash_.fired(now);
  applyIcon();
  flashTimer_.reset();
  const auto left = flash_.expiry(now);
  if (!left) return;
  // The flash ends when the timer fires; the value itself stays, reading as past from then on.
  const auto delay = std::chrono::milliseconds((*left + 999'999) / 1'000'000);
  flashTimer_ = env_.mainLoop.after(delay, [self = weak()] {
    if (auto app = self.lock()) app->applyIcon();
  });
}

}  // namespace morvelt::app
