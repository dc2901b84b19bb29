#pragma once
// What one heads-up display plate says: what happened, the text before and after (already cut
// for display), a sentence for the kinds that carry one, and the chords it names: for an
// applied correction the undo chord and, while one is armed, the never-correct chord; for an
// offer, the chord that applies it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"

namespace morvelt::app {

struct CorrectionHUDModel {
  enum class Kind : std::uint8_t {
    applied,        // a correction that was applied and can be undone
    hint,           // a live correction offered, not applied
    appliedNoUndo,  // a change that cannot be undone, or a note
    refused,        // nothing was changed; `message` says why
  };

  Kind kind = Kind::applied;
  std::string before;
  std::string after;
  std::string message;
  std::optional<HotkeyBinding> undoChord;
  std::optional<HotkeyBinding> exceptionChord;

  friend bool operator==(const CorrectionHUDModel&, const CorrectionHUDModel&) = default;
};

[[nodiscard]] std::string_view rawName(CorrectionHUDModel::Kind kind) noexcept;
std::ostream& operator<<(std::ostream& os, CorrectionHUDModel::Kind kind);

}  // namespace morvelt::app
