#include "Platform/Linux/X11/ModifierKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"
#include "Platform/Linux/X11/KeyboardMapping.h"
#include "Platform/Linux/X11/XcbKeyboard.h"

namespace morvelt::x11 {
namespace {

constexpr std::uint8_t kindBits[] = {ModifierKeys::shift, ModifierKeys::control, ModifierKeys::option,
                                     ModifierKeys::command};

int indexOf(std::uint8_t kind) noexcept {
  switch (kind) {
    case ModifierKeys::shift: return 0;
    case ModifierKeys::control: return 1;
    case ModifierKeys::option: return 2;
    case ModifierKeys::command: return 3;
    default: return -1;
  }
}

std::uint8_t kindOfKeysym(std::uint32_t sym) noexcept {
  switch (sym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return ModifierKeys::shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return ModifierKeys::control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_ISO_Level3_Shift:
    case XKB_KEY_ISO_Level5_Shift:
    case XKB_KEY_Mode_switch: return ModifierKeys::option;
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
    case XKB_KEY_Hyper_L:
    case XKB_KEY_Hyper_R: return ModifierKeys::command;
    case XKB_KEY_Caps_Lock: return ModifierKeys::capsLock;
    default: return ModifierKeys::none;
  }
}

// The kinds of modifier the server reports held in core modifier bits.
std::uint8_t kindsOfCoreModifiers(std::uint8_t mods) noexcept {
  std::uint8_t kinds = 0;
  if ((mods & XCB_MOD_MASK_SHIFT) != 0) kinds |= ModifierKeys::shift;
  if ((mods & XCB_MOD_MASK_CONTROL) != 0) kinds |= ModifierKeys::control;
  if ((mods & (XCB_MOD_MASK_1 | XCB_MOD_MASK_5)) != 0) kinds |= ModifierKeys::option;
  if ((mods & XCB_MOD_MASK_4) != 0) kinds |= ModifierKeys::command;
  return kinds;
}

}  // namespace

std::uint64_t flagsOfKinds(std::uint8_t kinds, bool capsLocked) noexcept {
  std::uint64_t f = 0;
  if ((kinds & ModifierKeys::shift) != 0) f |= EventFlags::shift;
  if ((kinds & ModifierKeys::control) != 0) f |= EventFlags::control;
  if ((kinds & ModifierKeys::option) != 0) f |= EventFlags::option;
  if ((kinds & ModifierKeys::command) != 0) f |= EventFlags::command;
  if (capsLocked) f |= EventFlags::capsLock;
  return f;
}

std::uint64_t flagsOfCoreModifiers(std::uint8_t mods) noexcept {
  return flagsOfKinds(kindsOfCoreModifiers(mods), (mods & XCB_MOD_MASK_LOCK) != 0);
}

void ModifierKeys::load(xcb_connection_t* c) {
  const auto mapping = keyboardMapping(c);
  if (!mapping) return;
  kinds_.fill(none);
  for (std::size_t k = 0; k < mapping->keyCount(); ++k) {
    // The key's first symbol names it (modifier keys are the same in every group).
    kinds_[mapping->keycode(k)] = kindOfKeysym(mapping->symbols(k).front());
  }
}

void ModifierKeys::synchronise(xcb_connection_t* c, std::array<bool, 256>& pressed) {
  const auto state = xkbState(c);
  if (!state) return;
  resynchronise(state->baseMods, state->latchedMods, state->lockedMods, state->group, pressed);
}

void ModifierKeys::resynchronise(std::uint8_t baseMods, std::uint8_t latchedMods, std::uint8_t lockedMods,
                                 std::uint8_t group, std::array<bool, 256>& pressed) noexcept {
  const std::uint8_t held = kindsOfCoreModifiers(static_cast<std::uint8_t>(baseMods | latchedMods));
  for (const std::uint8_t bit : kindBits) {
    const int i = indexOf(bit);
    if ((held & bit) == 0) {
      if (down_[static_cast<std::size_t>(i)] > 0) {
        for (std::size_t k = 0; k < pressed.size(); ++k) {
          if (pressed[k] && kinds_[k] == bit) pressed[k] = false;
        }
        down_[static_cast<std::size_t>(i)] = 0;
      }
      unexplained_ = static_cast<std::uint8_t>(unexplained_ & ~bit);
    } else if (down_[static_cast<std::size_t>(i)] == 0) {
      unexplained_ |= bit;
    } else {
      unexplained_ = static_cast<std::uint8_t>(unexplained_ & ~bit);
    }
  }
  capsLocked_ = (lockedMods & XCB_MOD_MASK_LOCK) != 0;
  group_ = group;
}

void ModifierKeys::key(std::uint8_t keycode, bool press, const std::array<bool, 256>& pressed) noexcept {
  const std::uint8_t k = kinds_[keycode];
  if (k == none) return;
  if (k == capsLock) {
    // The lock toggles on the press; the server's notification that follows confirms it.
    if (press) capsLocked_ = !capsLocked_;
    return;
  }
  auto& count = down_[static_cast<std::size_t>(indexOf(k))];
  if (press) {
    if (!pressed[keycode] && count < 255) ++count;
  } else if (pressed[keycode] && count > 0) {
    --count;
  }
}

std::uint64_t ModifierKeys::flags() const noexcept {
  std::uint8_t kinds = unexplained_;
  for (const std::uint8_t bit : kindBits) {
    if (down_[static_cast<std::size_t>(indexOf(bit))] > 0) kinds |= bit;
  }
  return flagsOfKinds(kinds, capsLocked_);
}

bool ModifierKeys::concerns(std::uint8_t first, std::uint8_t count) const noexcept {
  for (unsigned k = first; k < static_cast<unsigned>(first) + count && k < kinds_.size(); ++k) {
    if (kinds_[k] != none) return true;
    if (keyboard::virtualKeyCode(keyboard::XKeycode{k})) return true;
  }
  return false;
}

}  // namespace morvelt::x11
