#include "MorveltApp/Core/Readiness/Readiness.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using Case = Readiness::Blocker::Case;

std::vector<Readiness::Blocker> Readiness::blockers(const Facts& facts) {
  std::vector<Blocker> out;
  if (!facts.keyboardListening) out.push_back(Blocker::of(Case::keyboardListening));
  if (!facts.eventPosting) out.push_back(Blocker::of(Case::eventPosting));
  if (!facts.accessibility) out.push_back(Blocker::of(Case::accessibility));
  if (facts.clipboardFailure) out.push_back(Blocker::clipboard(*facts.clipboardFailure));
  if (facts.loginItem.kind == LoginItem::State::Case::requiresApproval) out.push_back(Blocker::of(Case::loginApproval));
  return out;
}

std::string Readiness::Blocker::title() const {
  switch (kind) {
    case Case::keyboardListening: return l10n::localized(textDomain, "Live correction cannot hear the keyboard");
    case Case::eventPosting: return l10n::localized(textDomain, "Corrections cannot be typed");
    case Case::accessibility: return l10n::localized(textDomain, "Correction is not working");
    case Case::clipboard: return l10n::localized(textDomain, "Clipboard history is not working");
    case Case::loginApproval: return l10n::localized(textDomain, "Launch at login is waiting for approval");
  }
  return {};
}

std::string Readiness::Blocker::remedy() const {
  switch (kind) {
    case Case::keyboardListening:
      return l10n::localized(textDomain,
                             "Log in to an X11 session: choose one such as “GNOME on Xorg” on the login screen.\n"
                             "Under Wayland no program may listen to the keyboard.");
    case Case::eventPosting:
      return l10n::localized(textDomain,
                             "The X server does not offer XTEST: switch it on in its configuration\n"
                             "(xorg.conf, Section “Extensions”, Option “XTEST” “Enable”).");
    case Case::accessibility:
      return l10n::localized(textDomain,
                             "Switch on assistive technologies in your desktop’s accessibility settings,\n"
                             "then log in again: the accessibility bus (AT-SPI) must run.");
    case Case::clipboard: return failure;
    case Case::loginApproval:
      return l10n::localized(textDomain, "Allow Morvelt in your desktop’s list of programs started at login");
  }
  return {};
}

std::string_view caseName(Readiness::Blocker::Case kind) noexcept {
  switch (kind) {
    case Case::keyboardListening: return "keyboardListening";
    case Case::eventPosting: return "eventPosting";
    case Case::accessibility: return "accessibility";
    case Case::clipboard: return "clipboard";
    case Case::loginApproval: return "loginApproval";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, const Readiness::Blocker& blocker) {
  os << caseName(blocker.kind);
  if (blocker.kind == Case::clipboard) os << "(\"" << blocker.failure << "\")";
  return os;
}

}  // namespace morvelt::app
