#pragma once
// How long a heads-up display plate stays, by kind, longer while a screen reader runs. The
// offer's time is also how long a live offer can be taken.

#include <chrono>

#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"

namespace morvelt::app {

struct HUDDwell {
  // applied 2.5 (6 with a screen reader), hint 12 (15), appliedNoUndo 2.5 (6), refused 5 (8).
  [[nodiscard]] static double seconds(CorrectionHUDModel::Kind kind, bool voiceOverRunning) noexcept;
  [[nodiscard]] static std::chrono::milliseconds duration(CorrectionHUDModel::Kind kind,
                                                          bool voiceOverRunning) noexcept;
};

}  // namespace morvelt::app
