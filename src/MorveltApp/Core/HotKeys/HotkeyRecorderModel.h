#pragma once
// What a key press means while a chord field records a new chord for an action: a chord to
// keep, one to refuse with a reason, the end of recording, or the action's chord cleared.
// Keys arrive as virtual key codes (positions) and event modifier flags in the global
// mapping (Super is Command, Ctrl is Control, Alt is Option).

#include <cstdint>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyConflict.h"

namespace morvelt::app {

class HotkeyRecorderModel final {
 public:
  HotkeyRecorderModel() = delete;

  struct Outcome {
    enum class Kind : std::uint8_t {
      recorded,   // binding: the chord to assign
      rejected,   // reason: not a usable chord; recording goes on
      cancelled,  // stop recording, change nothing
      cleared,    // the action goes back to its default chord
    };
    Kind kind = Kind::cancelled;
    HotkeyBinding binding;
    HotkeyConflict::InvalidReason reason = HotkeyConflict::InvalidReason::noModifier;

    static Outcome recorded(HotkeyBinding b) { return {Kind::recorded, b, {}}; }
    static Outcome rejected(HotkeyConflict::InvalidReason r) { return {Kind::rejected, {}, r}; }
    static Outcome cancelled() { return {Kind::cancelled, {}, {}}; }
    static Outcome cleared() { return {Kind::cleared, {}, {}}; }

    friend bool operator==(const Outcome& a, const Outcome& b) noexcept {
      if (a.kind != b.kind) return false;
      if (a.kind == Kind::recorded) return a.binding == b.binding;
      if (a.kind == Kind::rejected) return a.reason == b.reason;
      return true;
    }
  };

  // "press a chord…", shown while a field records.
  [[nodiscard]] static const std::string& prompt();
  // The four modifiers of event flags in the hot-key manager's mask (Command 0x100000 to
  // 0x100, Shift 0x20000 to 0x200, Option 0x80000 to 0x800, Control 0x40000 to 0x1000);
  // Caps Lock, the function key and the keypad flag are ignored.
  [[nodiscard]] static std::uint32_t carbonModifiers(std::uint64_t flags) noexcept;
  // Without modifiers Delete and Forward Delete clear, Escape cancels, any other key is
  // rejected; Shift alone is rejected; anything else held records the key with the mask.
  [[nodiscard]] static Outcome interpret(std::uint16_t keyCode, std::uint64_t flags);
  // The modifiers held so far, for the field while it records: "Ctrl+Alt+…"; nothing when none.
  [[nodiscard]] static std::optional<std::string> partial(std::uint64_t flags);
};

}  // namespace morvelt::app
