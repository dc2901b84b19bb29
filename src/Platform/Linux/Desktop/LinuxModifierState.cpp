/*
 * Answers which modifier flags and keys are down by asking the X server at each call and keeping
 * no copy of the state. The constructor opens the connection, and both queries take one mutex
 * before using it. Without a usable connection or a reply, they report nothing held.
 */
#include "Platform/Linux/Desktop/LinuxModifierState.h"

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Linux/X11/ModifierKeys.h"
#include "Platform/Linux/X11/X11Connection.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::linux_desktop {

LinuxModifierState::LinuxModifierState(const std::optional<std::string>& display) {
  connection_ = x11::X11Connection::open(x11::displayName(display));
  // Without XKB the connection is dropped, so connected() turns false and keyHeld() stops
  // answering too.
  if (connection_ && !x11::setUpXkb(connection_->get())) connection_.reset();
}

// Defined here because unique_ptr needs the complete X11Connection, which the header only
// declares.
LinuxModifierState::~LinuxModifierState() = default;

std::uint64_t LinuxModifierState::currentFlags() const {
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->broken()) return 0;
  const auto state = x11::xkbState(connection_->get());
  if (!state) return 0;
  // The keys held down and the latched ones (which the next key would carry); of the locks
  // only Caps Lock shows.
  std::uint64_t flags = x11::flagsOfCoreModifiers(static_cast<std::uint8_t>(state->baseMods | state->latchedMods));
  // A locked Num Lock, for one, adds no flag.
  if ((state->lockedMods & XCB_MOD_MASK_LOCK) != 0) flags |= ModifierState::capsLock;
  return flags;
}

bool LinuxModifierState::keyHeld(std::uint16_t keyCode) const {
  const auto x = keyboard::xKeycode(keyCode);
  if (!x) return false;
  const std::uint32_t code = keyboard::rawValue(*x);
  // The key map is 32 bytes, one bit per keycode 0 to 255; a larger code would index past it.
  if (code > 255) return false;
  std::lock_guard lock(mutex_);
  if (!connection_ || connection_->broken()) return false;
  xcb_connection_t* c = connection_->get();
  const auto keymap = makeUniqueCPtr(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
  if (!keymap) return false;
  // Keycode 38 is byte 4, bit 6.
  return (keymap->keys[code / 8] & (1u << (code % 8))) != 0;
}

}  // namespace morvelt::linux_desktop
