#pragma once
// Global chords as the desktop registers them: a virtual key code (a key position) and a
// modifier mask in the hot-key manager's encoding (Command 0x100, Shift 0x200, Option 0x800,
// Control 0x1000), registered under a number that comes back when the chord is pressed.
// The Linux implementation grabs the key on the X root window (Command is Super, Control is
// Ctrl, Option is Alt) and hands presses to the main thread; the in-memory one records.

#include <cstdint>
#include <functional>

#include "Platform/Base/Result.h"

namespace morvelt {

// Why the desktop refused a chord: a status in the hot-key manager's numbering.
struct CarbonFailure {
  // Another application holds the chord (on X11: another client's grab, BadAccess).
  static constexpr std::int32_t alreadyInUse = -9878;
  // The chord cannot be a global chord here: no key at that position in the current keymap, or
  // the server rejected the request's values.
  static constexpr std::int32_t invalidChord = -9879;
  // There is nothing to register with (no display, or the connection to it broke).
  static constexpr std::int32_t unavailable = -9868;

  std::int32_t status = 0;

  friend constexpr bool operator==(const CarbonFailure&, const CarbonFailure&) = default;
};

// One registration, given back to unregister it. Dropping a token releases nothing.
struct HotkeyToken {
  std::uint64_t reference = 0;
  friend constexpr bool operator==(const HotkeyToken&, const HotkeyToken&) = default;
};

class HotkeyRegistrar {
 public:
  // Called on the main thread with the number a pressed chord was registered under.
  using PressHandler = std::function<void(std::uint32_t carbonID)>;

  virtual ~HotkeyRegistrar() = default;

  // Registers the chord for the whole desktop; main thread.
  virtual Result<HotkeyToken, CarbonFailure> registerHotkey(std::uint16_t keyCode, std::uint32_t carbonModifiers,
                                                            std::uint32_t carbonID) = 0;
  // Releases a registration; a token already released does nothing. Main thread.
  virtual void unregister(const HotkeyToken& token) = 0;
  // Tries to take the chord exclusively for a moment, as a client of its own, and lets it go:
  // 0 when it was free, CarbonFailure::alreadyInUse when any holder (this program's own
  // registrations included) has it, another status when it could not be tried. Main thread.
  [[nodiscard]] virtual std::int32_t probe(std::uint16_t keyCode, std::uint32_t carbonModifiers) = 0;
  // Where presses go from now on; an empty handler drops them. Main thread.
  virtual void setPressHandler(PressHandler handler) = 0;
  // While suspended the desktop holds none of the chords (so that a window recording a chord
  // receives it), the registrations are kept and come back on resuming. Main thread.
  virtual void setSuspended(bool suspended) = 0;
};

}  // namespace morvelt
