#pragma once
// The modifier keys the user holds right now, across all keyboards, as event modifier flags
// (Shift 0x20000, Control 0x40000, Option 0x80000, Command 0x100000, Caps Lock 0x10000), and
// whether a given key is down. The Linux implementation asks the X server's XKB state (Super is
// Command, Alt is Option) and its key map.

#include <cstdint>

namespace morvelt {

class ModifierState {
 public:
  static constexpr std::uint64_t capsLock = 0x10000;
  static constexpr std::uint64_t shift = 0x20000;
  static constexpr std::uint64_t control = 0x40000;
  static constexpr std::uint64_t option = 0x80000;
  static constexpr std::uint64_t command = 0x100000;

  virtual ~ModifierState() = default;
  // The flags now; 0 when the state cannot be read. Any thread.
  [[nodiscard]] virtual std::uint64_t currentFlags() const = 0;
  // Whether the key at this position (a virtual key code) is down now; false when that cannot
  // be read. Any thread.
  [[nodiscard]] virtual bool keyHeld(std::uint16_t keyCode) const = 0;
};

}  // namespace morvelt
