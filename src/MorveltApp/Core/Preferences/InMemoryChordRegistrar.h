#pragma once
// Chord registrations held in memory, for tests: one chord per action, a chord another action
// holds is a duplicate, and chords named as held by another program are refused.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "MorveltApp/Core/Preferences/ChordRegistrar.h"

namespace morvelt::app {

class InMemoryChordRegistrar final : public ChordRegistrar {
 public:
  // The X error a grab held by another client gives (BadAccess).
  static constexpr long long heldElsewhereStatus = 10;

  std::optional<Failure> registerChord(HotkeyID id, const HotkeyBinding& chord) override;

  // Chords another program holds: registering one is refused.
  void holdElsewhere(const HotkeyBinding& chord) { heldElsewhere_.insert({chord.keyCode, chord.carbonModifiers}); }
  [[nodiscard]] const std::map<HotkeyID, HotkeyBinding>& registered() const noexcept { return registered_; }
  // Every call, in order.
  [[nodiscard]] const std::vector<std::pair<HotkeyID, HotkeyBinding>>& calls() const noexcept { return calls_; }

 private:
  std::map<HotkeyID, HotkeyBinding> registered_;
  std::set<std::pair<std::uint16_t, std::uint32_t>> heldElsewhere_;
  std::vector<std::pair<HotkeyID, HotkeyBinding>> calls_;
};

}  // namespace morvelt::app
