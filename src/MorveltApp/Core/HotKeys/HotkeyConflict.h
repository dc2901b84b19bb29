#pragma once
// Why a chord may not work for an action: the desktop uses it as a shortcut, another
// application holds it, another of our actions has it, or it is no global chord at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {

struct HotkeyConflict {
  enum class InvalidReason : std::uint8_t {
    noModifier,  // none of Command, Option, Control, Shift
    shiftOnly,   // Shift is the only modifier
  };
  enum class Degree : std::uint8_t { certain, likely };

  struct Source {
    enum class Kind : std::uint8_t { systemSymbolic, carbonExclusiveHolder, reservedByMorvelt, invalid };
    Kind kind = Kind::invalid;
    std::optional<std::string> name;                   // systemSymbolic: the shortcut's name, when known
    HotkeyID holder;                                   // reservedByMorvelt: the action that has the chord
    InvalidReason reason = InvalidReason::noModifier;  // invalid

    friend bool operator==(const Source& a, const Source& b) noexcept {
      if (a.kind != b.kind) return false;
      switch (a.kind) {
        case Kind::systemSymbolic: return a.name == b.name;
        case Kind::reservedByMorvelt: return a.holder == b.holder;
        case Kind::invalid: return a.reason == b.reason;
        case Kind::carbonExclusiveHolder: return true;
      }
      return true;
    }
  };

  Source source;
  Degree degree = Degree::certain;

  static HotkeyConflict systemSymbolic(std::optional<std::string> name) {
    return {{Source::Kind::systemSymbolic, std::move(name), {}, {}}, Degree::certain};
  }
  static HotkeyConflict carbonExclusiveHolder() {
    return {{Source::Kind::carbonExclusiveHolder, std::nullopt, {}, {}}, Degree::certain};
  }
  static HotkeyConflict reservedByMorvelt(HotkeyID holder) {
    return {{Source::Kind::reservedByMorvelt, std::nullopt, holder, {}}, Degree::certain};
  }
  static HotkeyConflict invalid(InvalidReason reason) {
    return {{Source::Kind::invalid, std::nullopt, {}, reason}, Degree::certain};
  }

  // The line shown under the chord: "Taken by the system: Switch windows", "Already taken by
  // another application", "Already assigned to: Correct the layout", ...
  [[nodiscard]] std::string message() const;
  // The line for a chord that cannot be a global chord ("At least one modifier is needed").
  [[nodiscard]] static std::string message(InvalidReason reason);
  // "noModifier", "shiftOnly".
  [[nodiscard]] static std::string_view rawValue(InvalidReason reason) noexcept;

  friend bool operator==(const HotkeyConflict&, const HotkeyConflict&) = default;
};

}  // namespace morvelt::app
