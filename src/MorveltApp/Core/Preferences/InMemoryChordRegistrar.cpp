#include "MorveltApp/Core/Preferences/InMemoryChordRegistrar.h"

namespace morvelt::app {

std::optional<ChordRegistrar::Failure> InMemoryChordRegistrar::registerChord(HotkeyID id, const HotkeyBinding& chord) {
  calls_.emplace_back(id, chord);
  registered_.erase(id);
  for (const auto& [other, binding] : registered_) {
    if (binding == chord) return Failure::duplicate(other);
  }
  if (heldElsewhere_.contains({chord.keyCode, chord.carbonModifiers})) return Failure::refused(heldElsewhereStatus);
  registered_[id] = chord;
  return std::nullopt;
}

}  // namespace morvelt::app
