/*
 * Passes a recorded chord to the centre and translates its failure: a duplicate keeps the other
 * action, any other kind keeps only the status.
 */
#include "MorveltApp/Core/HotKeys/CenterChordRegistrar.h"

namespace morvelt::app {

std::optional<ChordRegistrar::Failure> CenterChordRegistrar::registerChord(HotkeyID id, const HotkeyBinding& chord) {
  const auto failure = center_.rebound(id, chord);
  if (!failure) return std::nullopt;
  if (failure->kind == HotkeyCenter::Failure::Kind::duplicate) return Failure::duplicate(failure->other);
  return Failure::refused(failure->status);
}

}  // namespace morvelt::app
