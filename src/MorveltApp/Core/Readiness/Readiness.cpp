/*
 * Computes from a set of facts the ordered list of blockers, and gives each blocker its localized
 * title and remedy. blockers() builds plain values that hold only a kind and, for some kinds,
 * names or a failure text; the wording is chosen later, when title() or remedy() is called.
 * stillOffTheBus() is a separate filter that narrows a list of awaited applications to those still
 * off the bus.
 */
#include "MorveltApp/Core/Readiness/Readiness.h"

#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using Case = Readiness::Blocker::Case;

// Each fact is tested on its own, so several blockers can stand together, and the order of the
// tests is the order of the list.
std::vector<Readiness::Blocker> Readiness::blockers(const Facts& facts) {
  std::vector<Blocker> out;
  if (!facts.keyboardListening) out.push_back(Blocker::of(Case::keyboardListening));
  if (!facts.eventPosting) out.push_back(Blocker::of(Case::eventPosting));
  if (!facts.accessibility) out.push_back(Blocker::of(Case::accessibility));
  // With the bus missing, the accessibility blocker already covers the trouble. So accessibility
  // false and the switch off give one entry, not two.
  if (facts.accessibility && facts.assistiveTechnologies == AccessibilityStatus::State::off) {
    out.push_back(Blocker::of(Case::accessibilityOff));
  }
  // This needs the switch on and the entry above needs it off, so the two never appear together;
  // an unknown switch state yields neither.
  if (facts.assistiveTechnologies == AccessibilityStatus::State::on && !facts.restartToShow.empty()) {
    out.push_back(Blocker::restartToShow(facts.restartToShow));
  }
  if (facts.accessibility && !facts.startWithAccessibility.empty()) {
    out.push_back(Blocker::startWithAccessibility(facts.startWithAccessibility));
  }
  if (facts.keyringLocked) out.push_back(Blocker::of(Case::keyringLocked));
  // Tests whether a failure is present, not whether it has text: an empty string still adds the
  // blocker, and its remedy is then empty.
  if (facts.clipboardFailure) out.push_back(Blocker::clipboard(*facts.clipboardFailure));
  if (facts.loginItem.kind == LoginItem::State::Case::requiresApproval) out.push_back(Blocker::of(Case::loginApproval));
  return out;
}

// Keeps the order of `awaited` and returns its elements, not those of `offNow`. With awaited pids
// 10 and 11 and offNow pids 11 and 12, only 11 remains: 10 is no longer off the bus, and 12 was
// never awaited.
std::vector<RunningApplication> Readiness::stillOffTheBus(const std::vector<RunningApplication>& awaited,
                                                          const std::vector<RunningApplication>& offNow) {
  std::vector<RunningApplication> out;
  for (const auto& app : awaited) {
    // Only the pid is compared, so a difference in the other fields does not matter. An
    // application started again runs under a new pid and so drops out of the list.
    const bool off = std::any_of(offNow.begin(), offNow.end(),
                                 [&app](const RunningApplication& now) { return now.pid == app.pid; });
    if (off) out.push_back(app);
  }
  return out;
}

// The switch has no default label, which lets the compiler warn when a new kind is added without a
// title; the empty return after it serves only values outside the enum.
std::string Readiness::Blocker::title() const {
  switch (kind) {
    case Case::keyboardListening: return l10n::localized(textDomain, "Live correction cannot hear the keyboard");
    case Case::eventPosting: return l10n::localized(textDomain, "Corrections cannot be typed");
    case Case::accessibility: return l10n::localized(textDomain, "Correction is not working");
    case Case::accessibilityOff: return l10n::localized(textDomain, "Accessibility is off in this session");
    case Case::restartToShow: {
      std::string names;
      // The separator goes in front of every name but the first: "A" and "B" give "A, B".
      for (const auto& name : applications) names += (names.empty() ? "" : ", ") + name;
      // The names are passed as an argument and not joined to the message, so the lookup key stays
      // constant and a translation can place them where its grammar needs them.
      return l10n::localizedFormat(textDomain, "Restart to let live correction see the cursor: %@", {names});
    }
    case Case::startWithAccessibility: {
      std::string names;
      for (const auto& name : applications) names += (names.empty() ? "" : ", ") + name;
      return l10n::localizedFormat(textDomain, "Live correction cannot see the cursor in: %@", {names});
    }
    case Case::keyringLocked: return l10n::localized(textDomain, "The keyring is locked");
    case Case::clipboard: return l10n::localized(textDomain, "Clipboard history is not working");
    case Case::loginApproval: return l10n::localized(textDomain, "Launch at login is waiting for approval");
  }
  return {};
}

// Lines are split by "\n" inside a single message, so a translation covers the whole remedy and
// may break its lines elsewhere.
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
    case Case::accessibilityOff:
      return l10n::localized(textDomain,
                             "Firefox and Qt applications keep their text to themselves:\n"
                             "live correction types there without checking the cursor, or leaves words as typed.");
    case Case::restartToShow: return l10n::localized(textDomain, "They started while accessibility was off.");
    case Case::startWithAccessibility:
      return l10n::localized(textDomain,
                             "Start them with --force-renderer-accessibility in their launcher’s command\n"
                             "(Debian’s Chromium: CHROMIUM_FLAGS in /etc/chromium.d/), then they show their text.");
    case Case::keyringLocked:
      return l10n::localized(textDomain,
                             "Clipboard history and the saved rules open as soon as it is unlocked;\n"
                             "opening this menu asks for its password again.");
    // The only remedy that is not looked up here: the text given to Blocker::clipboard() is
    // returned unchanged.
    case Case::clipboard: return failure;
    case Case::loginApproval:
      return l10n::localized(textDomain, "Allow Morvelt in your desktop’s list of programs started at login");
  }
  return {};
}

// These names are fixed and not localized, unlike title(), so printed blockers read the same in
// every language.
std::string_view caseName(Readiness::Blocker::Case kind) noexcept {
  switch (kind) {
    case Case::keyboardListening: return "keyboardListening";
    case Case::eventPosting: return "eventPosting";
    case Case::accessibility: return "accessibility";
    case Case::accessibilityOff: return "accessibilityOff";
    case Case::restartToShow: return "restartToShow";
    case Case::startWithAccessibility: return "startWithAccessibility";
    case Case::keyringLocked: return "keyringLocked";
    case Case::clipboard: return "clipboard";
    case Case::loginApproval: return "loginApproval";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, const Readiness::Blocker& blocker) {
  os << caseName(blocker.kind);
  if (blocker.kind == Case::clipboard) os << "(\"" << blocker.failure << "\")";
  // Only these two kinds carry application names; they print as restartToShow(A, B), while a kind
  // without details prints its bare name.
  if (blocker.kind == Case::restartToShow || blocker.kind == Case::startWithAccessibility) {
    os << "(";
    for (std::size_t i = 0; i < blocker.applications.size(); ++i) os << (i > 0 ? ", " : "") << blocker.applications[i];
    os << ")";
  }
  return os;
}

}  // namespace morvelt::app
