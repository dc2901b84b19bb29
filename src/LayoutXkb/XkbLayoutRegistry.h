#pragma once
// The layouts the desktop's XKB data describes (xkeyboard-config's registry for the evdev
// rules, read with libxkbregistry): a keymap group's name ("Ukrainian (Windows)", the
// description its symbols file gives it) back to the layout that has it (ua(winkeys)).

#include <optional>
#include <string_view>

#include "LayoutXkb/XkbLayoutName.h"

namespace morvelt::xkb::XkbLayoutRegistry {

// The layout the registry describes so; nothing for a description it does not have (an older
// or newer XKB data set, a hand-made layout) or when it cannot be read. The registry is read
// once per process, at the first call (a few dozen milliseconds); safe from any thread.
[[nodiscard]] std::optional<XkbLayoutName> layoutDescribed(std::string_view description);

}  // namespace morvelt::xkb::XkbLayoutRegistry
