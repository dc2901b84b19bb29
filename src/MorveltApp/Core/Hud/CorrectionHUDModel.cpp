/*
 * Turns a plate kind into its fixed name and streams that name.
 */
#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"

namespace morvelt::app {

std::string_view rawName(CorrectionHUDModel::Kind kind) noexcept {
  switch (kind) {
    case CorrectionHUDModel::Kind::applied: return "applied";
    case CorrectionHUDModel::Kind::hint: return "hint";
    case CorrectionHUDModel::Kind::appliedNoUndo: return "appliedNoUndo";
    case CorrectionHUDModel::Kind::refused: return "refused";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "applied";
}

std::ostream& operator<<(std::ostream& os, CorrectionHUDModel::Kind kind) { return os << rawName(kind); }

}  // namespace morvelt::app
