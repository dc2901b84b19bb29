#pragma once
// The keyboard-event vocabulary shared by the listening and posting facilities. Events are
// described in the engines' Mac terms: virtual key codes, the event-type numbers of the
// system event tap, its modifier-flag bits, and the 64-bit user data that tags the program's
// own synthetic events. The Linux implementations translate X11/XInput2/XTest to and from it.

#include <cstdint>
#include <string>

namespace morvelt {

// Event types as the event tap numbers them.
namespace EventType {
inline constexpr std::uint32_t leftMouseDown = 1;
inline constexpr std::uint32_t rightMouseDown = 3;
inline constexpr std::uint32_t keyDown = 10;
inline constexpr std::uint32_t keyUp = 11;
inline constexpr std::uint32_t flagsChanged = 12;
inline constexpr std::uint32_t otherMouseDown = 25;
// The two notifications a tap receives when the system switched it off.
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;

// The bit of an event type in an event mask.
constexpr std::uint64_t maskBit(std::uint32_t type) noexcept { return type < 64 ? (std::uint64_t{1} << type) : 0; }
}  // namespace EventType

// Modifier flags of a keyboard event.
namespace EventFlags {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numericPad = 0x200000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
}  // namespace EventFlags

// One event as the listen-only tap sees it.
struct TapEvent {
  std::uint32_t type = 0;
  std::int64_t sourcePID = 0;       // the posting process, 0 when unknown (hardware)
  std::int64_t sourceUserData = 0;  // the user data the poster attached; 0 for hardware
  std::uint16_t keyCode = 0;        // Mac virtual key code
  std::uint64_t flags = 0;
  std::uint32_t keyboardType = 0;
  bool autorepeat = false;
  std::uint64_t timestampNS = 0;  // uptime clock
};

// Where synthetic events enter the event stream.
enum class EventTapLocation : std::uint8_t { hid = 0, session = 1, annotatedSession = 2 };

// One synthetic keyboard event to post.
struct SyntheticKeyEvent {
  enum class Kind : std::uint8_t { keyDown, keyUp, flagsChanged };
  Kind kind = Kind::keyDown;
  std::uint16_t keyCode = 0;  // Mac virtual key code
  std::uint64_t flags = 0;
  std::string unicode;        // UTF-8; when not empty the key event types this text instead
  std::int64_t userData = 0;  // the tag the event carries (event field 42)

  friend bool operator==(const SyntheticKeyEvent&, const SyntheticKeyEvent&) = default;
};

}  // namespace morvelt
