#pragma once
// The modifier state of the X keyboard as a listener can know it (internal to the Linux
// keyboard classes): which keycodes are modifier keys, which of them are down, and the locked
// Caps Lock, kept from the keys seen and corrected by the server's XKB state notifications.
// Reported in the Mac modifier-flag bits (Alt and AltGr are Option, Super is Command).

#include <array>
#include <cstdint>

#include <xcb/xcb.h>

namespace morvelt::x11 {

// The Mac flags of X core modifier bits (Shift, Lock, Control, Mod1 Alt, Mod4 Super, Mod5 AltGr).
std::uint64_t flagsOfCoreModifiers(std::uint8_t mods) noexcept;
// The Mac flags of `ModifierKeys::Kind` bits, with Caps Lock where it is locked.
std::uint64_t flagsOfKinds(std::uint8_t kinds, bool capsLocked = false) noexcept;

class ModifierKeys {
 public:
  enum Kind : std::uint8_t { none = 0, shift = 1, control = 2, option = 4, command = 8, capsLock = 16 };

  // Reads which keycodes are modifier keys from the server's keyboard mapping.
  void load(xcb_connection_t* c);
  // Takes the server's current state (when the tap starts).
  void synchronise(xcb_connection_t* c, std::array<bool, 256>& pressed);
  // The server's state after a change: modifiers it no longer holds are released here too
  // (a release the listener missed), ones it holds that no seen key explains are kept.
  void resynchronise(std::uint8_t baseMods, std::uint8_t latchedMods, std::uint8_t lockedMods, std::uint8_t group,
                     std::array<bool, 256>& pressed) noexcept;
  // A key went down or up (not an auto-repeat).
  void key(std::uint8_t keycode, bool press, const std::array<bool, 256>& pressed) noexcept;

  [[nodiscard]] std::uint64_t flags() const noexcept;
  [[nodiscard]] bool isModifierKey(std::uint8_t keycode) const noexcept { return kinds_[keycode] != none; }
  [[nodiscard]] Kind kind(std::uint8_t keycode) const noexcept { return static_cast<Kind>(kinds_[keycode]); }
  [[nodiscard]] std::uint8_t group() const noexcept { return group_; }
  // Whether a change of these keycodes' mapping could change what the listener reports.
  [[nodiscard]] bool concerns(std::uint8_t first, std::uint8_t count) const noexcept;

 private:
  std::array<std::uint8_t, 256> kinds_{};
  std::array<std::uint8_t, 5> down_{};  // keys held per kind bit (shift .. command)
  std::uint8_t unexplained_ = 0;        // held per the server, with no key seen going down
  bool capsLocked_ = false;
  std::uint8_t group_ = 0;
};

}  // namespace morvelt::x11
