/*
 * Decides whether a paste may write to the pasteboard and later post its key, words each reason
 * for stopping, and waits for held modifier keys to come up. The two checks depend only on the
 * conditions passed in; an empty answer lets the step go ahead, a reason ends it. The wait gets
 * its key state and its pauses from the functions it is given, so it reads no clock and keeps
 * nothing between calls. The name tables convert both ways by way of the arrays of all cases.
 */
#include "ClipCore/PastePreflight.h"

#include "ClipCore/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::clip {
namespace {}

std::string_view rawValue(PasteDegradeReason reason) noexcept {
  switch (reason) {
    case PasteDegradeReason::noAccessibility: return "noAccessibility";
    case PasteDegradeReason::noPostEventAccess: return "noPostEventAccess";
    case PasteDegradeReason::secureInput: return "secureInput";
    case PasteDegradeReason::pasteboardWriteNotObserved: return "pasteboardWriteNotObserved";
    case PasteDegradeReason::pasteboardDenied: return "pasteboardDenied";
    case PasteDegradeReason::noHostApp: return "noHostApp";
    case PasteDegradeReason::modifiersHeld: return "modifiersHeld";
    case PasteDegradeReason::notTaken: return "notTaken";
  }
  return "noAccessibility";
}

// Inverts `rawValue` by searching the array of all reasons. A new reason must be added there as
// well, or its name is written but never read back. The match is exact, case included.
std::optional<PasteDegradeReason> pasteDegradeReason(std::string_view raw) noexcept {
  for (auto reason : allPasteDegradeReasons) {
    if (rawValue(reason) == raw) return reason;
  }
  return std::nullopt;
}

std::string message(PasteDegradeReason reason, std::string_view chord) {
  switch (reason) {
    case PasteDegradeReason::noAccessibility:
      return l10n::localized(textDomain, "Switch on assistive technologies to paste automatically");
    case PasteDegradeReason::noPostEventAccess:
      return l10n::localized(textDomain, "Restart Morvelt — the event permission is not active");
    case PasteDegradeReason::secureInput:
      return l10n::localizedFormat(textDomain, "A password field is active — copied, press %@", {std::string(chord)});
    case PasteDegradeReason::pasteboardWriteNotObserved:
      return l10n::localized(textDomain, "Could not put it on the clipboard");
    case PasteDegradeReason::pasteboardDenied:
      return l10n::localized(textDomain, "The system will not allow writing to the clipboard");
    case PasteDegradeReason::noHostApp: return l10n::localized(textDomain, "No application to paste into — copied");
    case PasteDegradeReason::modifiersHeld:
      return l10n::localizedFormat(textDomain, "Keys still held — copied, press %@", {std::string(chord)});
    case PasteDegradeReason::notTaken: return l10n::localized(textDomain, "Not pasted — it is on the clipboard");
  }
  return {};
}

std::optional<PasteDegradeReason> PastePreflight::beforeWriting(const Conditions& conditions) noexcept {
  switch (conditions.accessBehavior) {
    case PasteboardAccess::ask:
    case PasteboardAccess::alwaysDeny: return PasteDegradeReason::pasteboardDenied;
    // Any access value other than the two above lets the write go ahead, the default one included.
    default: return std::nullopt;
  }
}

std::optional<PasteDegradeReason> PastePreflight::beforePosting(const Conditions& c) noexcept {
  // The target and the modifiers count only once all three of these hold. With `axTrusted` set,
  // `canPostEvents` unset and no host application, the answer is `noPostEventAccess`, not
  // `noHostApp`.
  if (c.axTrusted && c.canPostEvents && !c.secureInput) {
    if (!c.hasHostApp) return PasteDegradeReason::noHostApp;
    if (!c.modifiersClear) return PasteDegradeReason::modifiersHeld;
    return std::nullopt;
  }
  // Secure input is named ahead of a missing permission. Once it is ruled out and `axTrusted`
  // holds, `canPostEvents` must be the condition that failed.
  if (c.secureInput) return PasteDegradeReason::secureInput;
  if (c.axTrusted) return PasteDegradeReason::noPostEventAccess;
  return PasteDegradeReason::noAccessibility;
}

std::string_view rawValue(HeldModifier modifier) noexcept {
  switch (modifier) {
    case HeldModifier::cmd: return "cmd";
    case HeldModifier::shift: return "shift";
    case HeldModifier::alt: return "alt";
    case HeldModifier::ctrl: return "ctrl";
  }
  return "cmd";
}

std::optional<HeldModifier> heldModifier(std::string_view raw) noexcept {
  for (auto m : allHeldModifiers) {
    if (rawValue(m) == raw) return m;
  }
  return std::nullopt;
}

std::uint64_t eventFlag(HeldModifier modifier) noexcept {
  switch (modifier) {
    case HeldModifier::cmd: return EventFlags::command;
    case HeldModifier::shift: return EventFlags::shift;
    case HeldModifier::alt: return EventFlags::option;
    case HeldModifier::ctrl: return EventFlags::control;
  }
  return 0;
}

std::vector<HeldModifier> heldModifiers(std::uint64_t flags) {
  std::vector<HeldModifier> held;
  for (auto m : allHeldModifiers) {
    if ((flags & eventFlag(m)) != 0) held.push_back(m);
  }
  return held;
}

ModifierWait::Result ModifierWait::wait(const Flags& flags, const Sleep& sleep, std::chrono::milliseconds limit_,
                                        std::chrono::milliseconds poll_) {
  std::chrono::milliseconds waited{0};
  std::uint64_t last = flags();
  // `waited` adds up the pauses asked for, not the time that passed. With 16 ms pauses and a 2000
  // ms limit, a key held throughout costs 125 pauses; with a limit of 50 it stops at 64. `poll_`
  // must be positive, or the sum never reaches the limit.
  while ((last & watched) != 0 && waited < limit_) {
    sleep(poll_);
    waited += poll_;
    last = flags();
  }
  // The last read decides, not the limit: a key released during the final pause still counts as
  // cleared.
  const bool cleared = (last & watched) == 0;
  return {cleared, waited, cleared ? std::vector<HeldModifier>{} : heldModifiers(last & watched)};
}

bool ModifierWait::clear(const Flags& flags, const Sleep& sleep, std::chrono::milliseconds limit_,
                         std::chrono::milliseconds poll_) {
  return wait(flags, sleep, limit_, poll_).cleared;
}

}  // namespace morvelt::clip
