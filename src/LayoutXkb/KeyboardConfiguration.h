#pragma once
// The XKB configuration of a keyboard: rules, model, layouts with their variants and options,
// as the X server publishes them (root property "_XKB_RULES_NAMES") or as the system keyboard
// file sets them ("/etc/default/keyboard").

#include <string>
#include <string_view>
#include <vector>

#include "LayoutXkb/XkbLayoutName.h"
#include "Platform/Keyboard/KeyboardType.h"
#include "Platform/Linux/X11/XkbRulesNames.h"

namespace morvelt::xkb {

struct KeyboardConfiguration {
  std::string rules = "evdev";
  std::string model = std::string(keyboard::defaultKeyboardModel);
  std::vector<XkbLayoutName> layouts;  // one per group
  std::string options;

  // The X server's rules names (empty rules and model mean the defaults).
  static KeyboardConfiguration fromRulesNames(const x11::XkbRulesNames& names);
  // The property's value: rules, model, layouts, variants and options, each ended by a NUL.
  static KeyboardConfiguration fromRulesNames(std::string_view value);
  // The shell-style assignments XKBMODEL, XKBLAYOUT, XKBVARIANT and XKBOPTIONS; a file without
  // a layout means the XKB default, "us".
  static KeyboardConfiguration fromDefaultKeyboard(std::string_view text);
  // Pairs "us,ua,ru" with ",winkeys," (a shorter variant list leaves the rest plain).
  static std::vector<XkbLayoutName> layoutList(std::string_view layouts, std::string_view variants);

  friend bool operator==(const KeyboardConfiguration&, const KeyboardConfiguration&) = default;
};

// The identifier of each group. A group whose known identifier an earlier group already took
// goes by its "xkb:" identifier, so one identifier never names two different key maps.
std::vector<std::string> groupInputSourceIDs(const std::vector<XkbLayoutName>& layouts);

}  // namespace morvelt::xkb
