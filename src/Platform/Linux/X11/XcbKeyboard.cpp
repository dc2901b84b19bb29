#include "Platform/Linux/X11/XcbKeyboard.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>

#include "Platform/Linux/X11/ProgramGroupLock.h"

namespace morvelt::x11 {

std::optional<XkbExtension> setUpXkb(xcb_connection_t* c) {
  XkbExtension xkb;
  if (xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkb.firstEvent,
                                  nullptr) != 1) {
    return std::nullopt;
  }
  xkb.deviceID = xkb_x11_get_core_keyboard_device_id(c);
  return xkb;
}

XkbKeymapPtr serverKeymap(xcb_connection_t* c, std::int32_t deviceID) {
  const UniqueCPtr<xkb_context, xkb_context_unref> context(
      xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
  if (!context) return nullptr;
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  return XkbKeymapPtr(xkb_x11_keymap_new_from_device(context.get(), c, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

UniqueCPtr<xcb_xkb_get_state_reply_t> xkbState(xcb_connection_t* c, xcb_xkb_device_spec_t device) {
  return makeUniqueCPtr(xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, device), nullptr));
}

namespace {

// Latches the modifiers of `mask` that `latched` holds and lets go of the others' latches: XKB's
// LatchLockState with its latched modifiers, which xcb's own function has no field for.
void latchModifiers(xcb_connection_t* c, std::uint8_t mask, std::uint8_t latched) {
  static const xcb_protocol_request_t request = {1, &xcb_xkb_id, XCB_XKB_LATCH_LOCK_STATE, 0};
  xcb_xkb_latch_lock_state_request_t out{};
  out.deviceSpec = XCB_XKB_ID_USE_CORE_KBD;
  out.affectModLatches = mask;
  out.pad0 = latched;  // the protocol's modLatches
  struct iovec parts[4];
  parts[2].iov_base = &out;
  parts[2].iov_len = sizeof(out);
  parts[3].iov_base = nullptr;
  parts[3].iov_len = -parts[2].iov_len & 3;
  (void)xcb_send_request(c, 0, parts + 2, &request);
}

// A real modifier no key is bound to (Mod1 to Mod5), as its mask; 0 when every one is.
std::uint8_t freeModifier(xcb_connection_t* c) {
  const auto map = makeUniqueCPtr(xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
  if (!map) return 0;
  const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(map.get());
  const int perModifier = map->keycodes_per_modifier;
  for (int modifier = 3; modifier < 8; ++modifier) {
    const xcb_keycode_t* first = keys + modifier * perModifier;
    if (std::all_of(first, first + perModifier, [](xcb_keycode_t k) { return k == 0; })) {
      return static_cast<std::uint8_t>(1U << modifier);
    }
  }
  return 0;
}

}  // namespace

void restateCoreKeyboard(xcb_connection_t* c) {
  const auto state = xkbState(c);
  if (!state || (state->mods == 0 && state->group == 0)) return;
  // A modifier in effect and not latched, latched too and no longer: nothing in effect changes.
  // Without one, a modifier no key is bound to, which no key's symbols depend on. (A latched
  // group cannot be taken back: a latch of the group adds to it.)
  const auto unlatched = static_cast<std::uint8_t>(state->mods & ~state->latchedMods);
  std::uint8_t modifier = static_cast<std::uint8_t>(unlatched & -unlatched);
  if (modifier == 0) modifier = freeModifier(c);
  if (modifier == 0) return;
  latchModifiers(c, modifier, modifier);
  latchModifiers(c, modifier, 0);
}

bool selectXkbEvents(xcb_connection_t* c, xcb_xkb_device_spec_t device, std::uint16_t events, std::uint16_t mapParts,
                     std::uint16_t stateParts, bool check) {
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = stateParts;
  details.stateDetails = stateParts;
  if (!check) {
    xcb_xkb_select_events_aux(c, device, events, 0, 0, mapParts, mapParts, &details);
    return true;
  }
  return !makeUniqueCPtr(
      xcb_request_check(c, xcb_xkb_select_events_aux_checked(c, device, events, 0, 0, mapParts, mapParts, &details)));
}

std::unique_ptr<XcbKeyboard> XcbKeyboard::connect(const std::string& display) {
  auto connection = X11Connection::open(display);
  if (!connection) return nullptr;
  const auto xkb = setUpXkb(connection->get());
  if (!xkb || xkb->deviceID < 0) return nullptr;
  std::unique_ptr<XcbKeyboard> kb(new XcbKeyboard(std::move(connection)));
  kb->firstXkbEvent_ = xkb->firstEvent;
  kb->deviceID_ = xkb->deviceID;
  kb->rulesNamesAtom_ = kb->connection_->atom("_XKB_RULES_NAMES");
  return kb;
}

std::optional<std::uint32_t> XcbKeyboard::currentGroup() {
  return ProgramGroupLock::userGroup([this]() -> std::optional<std::uint32_t> {
    const auto state = xkbState(connection(), static_cast<xcb_xkb_device_spec_t>(deviceID_));
    if (!state) return std::nullopt;
    return state->group;
  });
}

bool XcbKeyboard::lockGroup(std::uint32_t group) {
  const xcb_void_cookie_t cookie = xcb_xkb_latch_lock_state_checked(
      connection(), static_cast<xcb_xkb_device_spec_t>(deviceID_), 0, 0, 1, static_cast<std::uint8_t>(group), 0, 0, 0);
  return !makeUniqueCPtr(xcb_request_check(connection(), cookie));
}

}  // namespace morvelt::x11
