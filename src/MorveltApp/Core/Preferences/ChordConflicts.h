#pragma once
// Why a chord in force may not work: the check the settings window and the first-run window
// run over every action's chord. The hot-key centre's scanner (which also knows the desktop's
// own shortcuts and asks whether another program holds a chord) implements it in the
// application; OwnChordConflicts knows only what needs no desktop.

#include <map>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {

class ChordConflicts {
 public:
  virtual ~ChordConflicts() = default;
  // The message of the first conflict of `chord`, given every action's chord in force
  // (`ours`) and the action it belongs to (`ignoring`); nothing when there is none.
  virtual std::optional<std::string> firstConflict(const HotkeyBinding& chord,
                                                   const std::map<HotkeyID, HotkeyBinding>& ours,
                                                   HotkeyID ignoring) = 0;
};

}  // namespace morvelt::app
