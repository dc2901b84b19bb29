#pragma once
// The keys the program holds down on the core keyboard's XTest keyboard, so that a successor
// started after it was killed in the middle of its typing lets go of those and of no other
// client's (xdotool, an on-screen keyboard: a Shift one of them holds stays down). The poster
// writes the record to the root window ("_MORVELT_HELD_KEYS", the keycodes as 8-bit values)
// before a key goes down and after it came up, as it records the group it locks.

#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace morvelt::linux_desktop {

class HeldKeyRecord {
 public:
  static constexpr const char* property = "_MORVELT_HELD_KEYS";

  // A key goes down, a key came up; whether the keys held changed (the record is to be written).
  bool pressed(std::uint8_t keycode);
  bool released(std::uint8_t keycode);
  // The record: the keycodes held, ascending; empty when none is (the property goes).
  [[nodiscard]] std::vector<std::uint8_t> keys() const;

  // The keys a predecessor left down: those its record names that the keyboard has down now
  // (`down`: the device's key state, a bit per keycode, keycode 0 the first byte's lowest bit).
  [[nodiscard]] static std::vector<std::uint8_t> leftDown(std::span<const std::uint8_t> down,
                                                          std::span<const std::uint8_t> recorded);

 private:
  std::bitset<256> held_;
};

}  // namespace morvelt::linux_desktop
