#include "Platform/Linux/X11/XcbKeyboard.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <xkbcommon/xkbcommon-x11.h>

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

// XKB's LatchLockState with the latched modifiers, which xcb's own function has no field for.
void latchLockState(xcb_connection_t* c, std::uint8_t affectModLocks, std::uint8_t modLocks, bool lockGroup,
                    std::uint8_t groupLock, std::uint8_t affectModLatches, std::uint8_t modLatches, bool latchGroup,
                    std::uint16_t groupLatch) {
  static const xcb_protocol_request_t request = {1, &xcb_xkb_id, XCB_XKB_LATCH_LOCK_STATE, 0};
  xcb_xkb_latch_lock_state_request_t out{};
  out.deviceSpec = XCB_XKB_ID_USE_CORE_KBD;
  out.affectModLocks = affectModLocks;
  out.modLocks = modLocks;
  out.lockGroup = lockGroup ? 1 : 0;
  out.groupLock = groupLock;
  out.affectModLatches = affectModLatches;
  out.pad0 = modLatches;  // the protocol's modLatches
  out.latchGroup = latchGroup ? 1 : 0;
  out.groupLatch = groupLatch;
  struct iovec parts[4];
  parts[2].iov_base = &out;
  parts[2].iov_len = sizeof(out);
  parts[3].iov_base = nullptr;
  parts[3].iov_len = -parts[2].iov_len & 3;
  (void)xcb_send_request(c, 0, parts + 2, &request);
}

}  // namespace

void restateCoreKeyboard(xcb_connection_t* c) {
  const auto state = xkbState(c);
  if (!state) return;
  // Modifiers in effect that are not latched: latched too, and no longer.
  if (const std::uint8_t unlatched = state->mods & static_cast<std::uint8_t>(~state->latchedMods); unlatched != 0) {
    latchLockState(c, 0, 0, false, 0, unlatched, unlatched, false, 0);
    latchLockState(c, 0, 0, false, 0, unlatched, 0, false, 0);
    return;
  }
  // A locked group moved into the latched one and back: the group in effect is their sum.
  if (state->lockedGroup != 0) {
    const auto latched = static_cast<std::uint16_t>(state->latchedGroup);
    latchLockState(c, 0, 0, true, 0, 0, 0, true, static_cast<std::uint16_t>(latched + state->lockedGroup));
    latchLockState(c, 0, 0, true, state->lockedGroup, 0, 0, true, latched);
  }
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
