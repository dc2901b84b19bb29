#include "Platform/Linux/X11/KeyboardMapping.h"

#include <algorithm>

#include "Platform/Base/UniqueCPtr.h"

namespace morvelt::x11 {

std::optional<KeyboardMapping> keyboardMapping(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_keycode_t first = setup->min_keycode;
  const xcb_keycode_t last = setup->max_keycode;
  const auto reply = makeUniqueCPtr(xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, first, static_cast<std::uint8_t>(last - first + 1)), nullptr));
  if (!reply) return std::nullopt;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  const int total = xcb_get_keyboard_mapping_keysyms_length(reply.get());
  KeyboardMapping mapping;
  mapping.first = first;
  mapping.perKey = reply->keysyms_per_keycode;
  // Whole keys only: a short reply drops the last, partial one.
  const std::size_t keys = mapping.perKey == 0 ? 0 : static_cast<std::size_t>(std::max(total, 0)) / mapping.perKey;
  mapping.keysyms.assign(syms, syms + keys * mapping.perKey);
  return mapping;
}

}  // namespace morvelt::x11
