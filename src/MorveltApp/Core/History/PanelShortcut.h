#pragma once
// One row of the history panel's keyboard help: the keys, what they do, and the key press and
// command behind it (for a row that stands for a group of keys, one member of the group).

#include <cstdint>
#include <string>

#include "MorveltApp/Core/History/PanelCommand.h"

namespace morvelt::app {

struct PanelShortcut {
  std::string keys;                 // the keys as the help shows them on Linux, e.g. "Ctrl+Backspace"
  std::string title;                // what the keys do, localised
  std::uint16_t keyCode = 0;        // virtual key code (key position)
  std::uint64_t flagsRawValue = 0;  // modifier flags in the Mac bits (Platform/KeyEvents.h)
  PanelCommand command;

  friend bool operator==(const PanelShortcut&, const PanelShortcut&) = default;
};

}  // namespace morvelt::app
