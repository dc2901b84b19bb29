#pragma once
// The XKB rules names as the X server publishes them on the root window (property
// "_XKB_RULES_NAMES"): the rules, the keyboard model, the comma-separated layouts and
// variants, and the options.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

namespace morvelt::x11 {

class X11Connection;

struct XkbRulesNames {
  std::string rules;
  std::string model;
  std::string layouts;   // "us,ua,ru"
  std::string variants;  // ",winkeys,"
  std::string options;

  // The property's value: the five fields, each ended by a NUL (missing ones are empty).
  static XkbRulesNames parse(std::string_view value);
  // The root window's property (its atom given, or looked up); nothing when it is absent.
  static std::optional<XkbRulesNames> read(X11Connection& connection, xcb_atom_t atom = XCB_ATOM_NONE);

  friend bool operator==(const XkbRulesNames&, const XkbRulesNames&) = default;
};

// The keyboard type stamped on key events, from the keyboard model in the rules names.
std::uint32_t keyboardTypeOf(X11Connection& connection);

}  // namespace morvelt::x11
