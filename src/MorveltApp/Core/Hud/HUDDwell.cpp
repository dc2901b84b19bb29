/*
 * Keeps the dwell times in one switch, in seconds, and derives the timer's milliseconds from it,
 * so both agree.
 */
#include "MorveltApp/Core/Hud/HUDDwell.h"

#include <cmath>

namespace morvelt::app {

double HUDDwell::seconds(CorrectionHUDModel::Kind kind, bool voiceOverRunning) noexcept {
  switch (kind) {
    case CorrectionHUDModel::Kind::applied:
    case CorrectionHUDModel::Kind::appliedNoUndo: return voiceOverRunning ? 6.0 : 2.5;
    case CorrectionHUDModel::Kind::hint: return voiceOverRunning ? 15.0 : 12.0;
    case CorrectionHUDModel::Kind::refused: return voiceOverRunning ? 8.0 : 5.0;
  }
  return 2.5;
}

std::chrono::milliseconds HUDDwell::duration(CorrectionHUDModel::Kind kind, bool voiceOverRunning) noexcept {
  // Rounds instead of truncating, so a product slightly under a whole millisecond does not lose
  // one; 2.5 gives 2500.
  return std::chrono::milliseconds(std::llround(seconds(kind, voiceOverRunning) * 1000.0));
}

}  // namespace morvelt::app
