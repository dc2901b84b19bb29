#pragma once
// A global chord as a screen reader should say it: the modifier words in the order the desktop
// shows them (Control, Alt, Shift, Super), then the key's name, joined by "-":
// "Control-Alt-Z".

#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"

namespace morvelt::app {

struct SpokenChord {
  [[nodiscard]] static std::string spell(const HotkeyBinding& chord);
};

}  // namespace morvelt::app
