/*
 * Spells a chord for speech by testing the modifier bits one after another and putting the key's
 * name last, so the order is the same for every chord. The modifier words are localised here; the
 * key's name is used as HotkeyBinding gives it.
 */
#include "MorveltApp/Core/Announcements/SpokenChord.h"

#include <vector>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string SpokenChord::spell(const HotkeyBinding& chord) {
  // Global chords: Control is Ctrl, Option is Alt, Command is Super.
  std::vector<std::string> parts;
  if ((chord.carbonModifiers & HotkeyBinding::control) != 0) parts.push_back(l10n::localized(textDomain, "Control"));
  if ((chord.carbonModifiers & HotkeyBinding::option) != 0) parts.push_back(l10n::localized(textDomain, "Alt"));
  if ((chord.carbonModifiers & HotkeyBinding::shift) != 0) parts.push_back(l10n::localized(textDomain, "Shift"));
  if ((chord.carbonModifiers & HotkeyBinding::command) != 0) parts.push_back(l10n::localized(textDomain, "Super"));
  parts.emplace_back(HotkeyBinding::keyName(chord.keyCode));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator precedes every part but the first, so a chord without modifiers is the key's
    // name alone.
    if (i > 0) out += '-';
    out += parts[i];
  }
  return out;
}

}  // namespace morvelt::app
