#include "Platform/Linux/X11/XcbKeyboard.h"

// xcb's XKB header names a member `explicit`, a C++ keyword.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

namespace morvelt::x11 {

std::unique_ptr<XcbKeyboard> XcbKeyboard::connect(const std::string& display) {
  auto connection = X11Connection::open(display);
  if (!connection) return nullptr;
  std::unique_ptr<XcbKeyboard> kb(new XcbKeyboard(std::move(connection)));
  if (xkb_x11_setup_xkb_extension(kb->connection(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &kb->firstXkbEvent_,
                                  nullptr) != 1) {
    return nullptr;
  }
  kb->deviceID_ = xkb_x11_get_core_keyboard_device_id(kb->connection());
  if (kb->deviceID_ < 0) return nullptr;
  kb->rulesNamesAtom_ = kb->connection_->atom("_XKB_RULES_NAMES");
  return kb;
}

XcbKeyboard::Keymap XcbKeyboard::keymap() {
  const UniqueCPtr<xkb_context, xkb_context_unref> context(
      xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
  if (!context) return nullptr;
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  return Keymap(xkb_x11_keymap_new_from_device(context.get(), connection(), deviceID_, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::optional<std::uint32_t> XcbKeyboard::currentGroup() {
  xcb_xkb_get_state_reply_t* reply = xcb_xkb_get_state_reply(
      connection(), xcb_xkb_get_state(connection(), static_cast<xcb_xkb_device_spec_t>(deviceID_)), nullptr);
  if (reply == nullptr) return std::nullopt;
  const std::uint32_t group = reply->group;
  std::free(reply);
  return group;
}

bool XcbKeyboard::lockGroup(std::uint32_t group) {
  xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
      connection(), static_cast<xcb_xkb_device_spec_t>(deviceID_), 0, 0, 1, static_cast<std::uint8_t>(group), 0, 0, 0);
  xcb_generic_error_t* error = xcb_request_check(connection(), cookie);
  if (error == nullptr) return true;
  std::free(error);
  return false;
}

}  // namespace morvelt::x11
