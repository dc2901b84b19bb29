#pragma once
// The two lines of a heads-up display plate: the change (or the offer, or the sentence) and the
// chords it names, in the current language. Chords are shown as the desktop names global
// chords ("Ctrl+Alt+Z").

#include <string>

#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"

namespace morvelt::app {

struct HUDPlate {
  // The separator of the chord pieces: three spaces, a middle dot, three spaces.
  static constexpr const char* chordSeparator = "   ·   ";

  std::string title;
  // Empty when the plate names no chord (then the plate has one line).
  std::string chords;

  // applied: "before → after" and "Ctrl+Alt+Z — undo", with "… — never correct this word"
  // while that chord is armed; hint: "correct before to after?" and "… — correct it";
  // appliedNoUndo: the message (or the change when it is empty); refused: the message.
  [[nodiscard]] static HUDPlate of(const CorrectionHUDModel& model);
  friend bool operator==(const HUDPlate&, const HUDPlate&) = default;
};

}  // namespace morvelt::app
