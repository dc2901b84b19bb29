#pragma once
// Which layout each group of a keymap is. The keymap in force decides what the keys type; the
// configuration in the rules names is only a hint, which the X server rewrites on its own
// (adding a keyboard device leaves "us" there while the core keyboard keeps its three groups)
// and which a keymap loaded by hand (xkbcomp) need not match at all.

#include <vector>

#include "LayoutXkb/KeyboardConfiguration.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "LayoutXkb/XkbLayoutName.h"

namespace morvelt::xkb {

// One layout per group of the keymap, decided for each group in this order:
// 1. the configuration's layout for that group, when the group's name is the name that layout
//    gives its group (or, for a group without a name, when it types the same);
// 2. the layout the desktop's XKB registry describes by the group's name ("Ukrainian (Windows)"
//    is ua(winkeys));
// 3. the layout with a known identifier that types exactly what the group types;
// 4. for a group without a name, the configuration's layout; otherwise "groupN" (N from 1),
//    a layout of the group's own.
[[nodiscard]] std::vector<XkbLayoutName> keymapGroupLayouts(const XkbKeymap& keymap, const KeyboardConfiguration& hint);

}  // namespace morvelt::xkb
