/*
 * Opens an xcb connection, readies XKB on it and answers each keyboard question with a blocking
 * round trip to the server. connect gathers what the later queries rely on: the keyboard's device
 * id, the root window and the atom of the rules names. Replies from xcb are malloc'ed, so they are
 * released with std::free once read.
 */
#include "Platform/XcbKeyboard.h"

// xcb's XKB header names a member `explicit`, a C++ keyword.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <string_view>

namespace morvelt::keyboard {

std::unique_ptr<XcbKeyboard> XcbKeyboard::connect(const std::string& display) {
  if (display.empty()) return nullptr;
  std::unique_ptr<XcbKeyboard> kb(new XcbKeyboard());
  int screenNumber = 0;
  // xcb_connect gives an object even when it fails, so broken() must ask it for its error. From
  // here on an early return leaves the disconnect to the destructor.
  kb->connection_ = xcb_connect(display.c_str(), &screenNumber);
  if (kb->broken()) return nullptr;
  if (xkb_x11_setup_xkb_extension(kb->connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &kb->firstXkbEvent_,
                                  nullptr) != 1) {
    return nullptr;
  }
  kb->deviceID_ = xkb_x11_get_core_keyboard_device_id(kb->connection_);
  if (kb->deviceID_ < 0) return nullptr;

  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(kb->connection_));
  // The display string chooses the screen: ":0.1" steps once, to the second one. rem reaches 0
  // when the server has no such screen.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return nullptr;
  kb->root_ = screens.data->root;

  constexpr std::string_view atomName = "_XKB_RULES_NAMES";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      kb->connection_, xcb_intern_atom(kb->connection_, 0, static_cast<std::uint16_t>(atomName.size()), atomName.data()),
      nullptr);
  // Without a reply the atom stays XCB_ATOM_NONE and connecting still succeeds; rulesNames then
  // gives nothing.
  if (atom != nullptr) {
    kb->rulesNamesAtom_ = atom->atom;
    std::free(atom);
  }
  return kb;
}

XcbKeyboard::~XcbKeyboard() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool XcbKeyboard::broken() const { return connection_ == nullptr || xcb_connection_has_error(connection_) != 0; }

std::optional<KeyboardConfiguration> XcbKeyboard::rulesNames() {
  if (rulesNamesAtom_ == XCB_ATOM_NONE) return std::nullopt;
  // The length is counted in 32-bit units, so 4096 asks for at most 16384 bytes.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, rulesNamesAtom_, XCB_ATOM_STRING, 0, 4096), nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<KeyboardConfiguration> names;
  const int length = xcb_get_property_value_length(reply);
  if (reply->type == XCB_ATOM_STRING && length > 0) {
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    names = KeyboardConfiguration::fromRulesNames(std::string_view(bytes, static_cast<std::size_t>(length)));
  }
  std::free(reply);
  return names;
}

std::optional<XkbKeymap> XcbKeyboard::keymap() {
  xkb_context* context = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (context == nullptr) return std::nullopt;
  xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection_, deviceID_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // The keymap holds its own reference to the context, so ours is dropped whether or not the
  // keymap was made.
  xkb_context_unref(context);
  if (keymap == nullptr) return std::nullopt;
  return XkbKeymap::adopt(keymap);
}

std::optional<std::uint32_t> XcbKeyboard::currentGroup() {
  xcb_xkb_get_state_reply_t* reply = xcb_xkb_get_state_reply(
      connection_, xcb_xkb_get_state(connection_, static_cast<xcb_xkb_device_spec_t>(deviceID_)), nullptr);
  if (reply == nullptr) return std::nullopt;
  const std::uint32_t group = reply->group;
  std::free(reply);
  return group;
}

bool XcbKeyboard::lockGroup(std::uint32_t group) {
  // Modifier locks and all latches are left alone; only the group lock is set. The checked form
  // lets xcb_request_check wait for the server's verdict.
  xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
      connection_, static_cast<xcb_xkb_device_spec_t>(deviceID_), 0, 0, 1, static_cast<std::uint8_t>(group), 0, 0, 0);
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  if (error == nullptr) return true;
  std::free(error);
  return false;
}

}  // namespace morvelt::keyboard
