#pragma once
// A stand-in for the hot-key centre's conflict scan, for tests and until the scan is wired.

#include "MorveltApp/Core/Preferences/ChordConflicts.h"

namespace morvelt::app {

// The conflicts that need no desktop: a chord without a modifier or with Shift alone, and a
// chord another of our actions uses ("Already assigned to: " and its title).
class OwnChordConflicts final : public ChordConflicts {
 public:
  std::optional<std::string> firstConflict(const HotkeyBinding& chord, const std::map<HotkeyID, HotkeyBinding>& ours,
                                           HotkeyID ignoring) override;
};

}  // namespace morvelt::app
