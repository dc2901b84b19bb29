#pragma once
// The history panel's keyboard help: the table of panel shortcuts, in the order the help
// overlay lists them. The keys are shown with the Linux names the panel's window uses
// (Ctrl for Command, Alt for Option, Super for Control; see PanelCommand.h), joined with "+"
// in the order Ctrl, Alt, Shift, Super: "Ctrl+↩", "Ctrl+Shift+T", "Super+T".

#include <cstdint>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/PanelShortcut.h"

namespace morvelt::app {

class PanelHelp final {
 public:
  PanelHelp() = delete;

  // The 26 shortcuts. Titles and key names are looked up in the current language at each call.
  static std::vector<PanelShortcut> shortcuts();
  // The rows of the help overlay: every shortcut, in table order.
  static std::vector<PanelShortcut> rows() { return shortcuts(); }

  // One chord as the panel's window names it: the modifiers of the Mac flags in the order
  // Ctrl, Alt, Shift, Super, then the key ("Ctrl+Shift+S", "↩", "Space").
  static std::string windowChord(std::uint16_t keyCode, std::uint64_t modifierFlags);
  // The key's own name: "T", "1", "↩", "Esc", "Backspace", "PgUp", the localised "Space".
  static std::string keyName(std::uint16_t keyCode);
};

}  // namespace morvelt::app
