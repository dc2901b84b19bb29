/*
 * Translates raw key events into recording outcomes by first reducing the event flags to the
 * hot-key mask, then deciding on that mask and the key code. Both the final chord and the partial
 * display start from the same reduction, so they agree on which modifiers count.
 */
#include "MorveltApp/Core/HotKeys/HotkeyRecorderModel.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

constexpr std::uint16_t kDelete = 51;
constexpr std::uint16_t kForwardDelete = 117;
constexpr std::uint16_t kEscape = 53;
// Stands for no key yet; its display ends in "?", which partial replaces.
constexpr std::uint16_t kNoKey = 0xFFFF;

}  // namespace

const std::string& HotkeyRecorderModel::prompt() {
  // Localised once, at the first call, and reused afterwards.
  static const std::string text = l10n::localized(textDomain, "press a chord…");
  return text;
}

std::uint32_t HotkeyRecorderModel::carbonModifiers(std::uint64_t flags) noexcept {
  // Control with Option, flags 0xC0000, becomes 0x1000 | 0x800 = 0x1800.
  std::uint32_t mask = 0;
  if ((flags & 0x100000) != 0) mask |= HotkeyBinding::command;
  if ((flags & 0x20000) != 0) mask |= HotkeyBinding::shift;
  if ((flags & 0x80000) != 0) mask |= HotkeyBinding::option;
  if ((flags & 0x40000) != 0) mask |= HotkeyBinding::control;
  return mask;
}

HotkeyRecorderModel::Outcome HotkeyRecorderModel::interpret(std::uint16_t keyCode, std::uint64_t flags) {
  const std::uint32_t mask = carbonModifiers(flags);
  // Caps Lock leaves the mask at 0, so Escape still cancels with it on; with Control held, Escape
  // is recorded as a chord.
  if (mask == 0) {
    if (keyCode == kDelete || keyCode == kForwardDelete) return Outcome::cleared();
    if (keyCode == kEscape) return Outcome::cancelled();
    return Outcome::rejected(HotkeyConflict::InvalidReason::noModifier);
  }
  if (mask == HotkeyBinding::shift) return Outcome::rejected(HotkeyConflict::InvalidReason::shiftOnly);
  return Outcome::recorded(HotkeyBinding(keyCode, mask));
}

std::optional<std::string> HotkeyRecorderModel::partial(std::uint64_t flags) {
  const std::uint32_t mask = carbonModifiers(flags);
  if (mask == 0) return std::nullopt;
  std::string shown = HotkeyBinding(kNoKey, mask).globalDisplay();
  // The key's place, "?" for a key outside the table, reads as "…" while recording.
  if (!shown.empty() && shown.back() == '?') shown.replace(shown.size() - 1, 1, "…");
  return shown;
}

}  // namespace morvelt::app
