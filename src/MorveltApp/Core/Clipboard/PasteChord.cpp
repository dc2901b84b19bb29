/*
 * Spells a paste key as modifiers followed by a key name, and puts that spelling into the message
 * for a paste that did not happen.
 */
#include "MorveltApp/Core/Clipboard/PasteChord.h"

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app::PasteChord {

std::string display(const clip::PasteKey& key) {
  std::string out;
  // Command and control share one test, so a key carrying both flags still gets a single "Ctrl+".
  if ((key.flags & (EventFlags::command | EventFlags::control)) != 0) out += "Ctrl+";
  if ((key.flags & EventFlags::option) != 0) out += "Alt+";
  if ((key.flags & EventFlags::shift) != 0) out += "Shift+";
  // Keys the hot keys never use (Insert) by their place on the keyboard.
  std::string name(HotkeyBinding::keyName(key.keyCode));
  // "?" stands for a key without a name; it stays when no position matches either.
  if (name == "?") {
    for (const auto& position : keyboard::keyPositions()) {
      if (position.virtualKeyCode == key.keyCode) name = std::string(position.name);
    }
  }
  return out + name;
}

std::string standard() {
  return display(
      {clip::PasteKeyResolver::qwertyV, clip::PasteKeyResolver::commandFlags, clip::PasteKey::Source::fallback});
}

std::string copiedOnlyText(const clip::PasteOutcome& outcome) {
  // The reason is dereferenced below, so an outcome without one ends here.
  if (outcome.pasted || !outcome.reason) return {};
  return clip::message(*outcome.reason, outcome.key ? display(*outcome.key) : standard());
}

}  // namespace morvelt::app::PasteChord
