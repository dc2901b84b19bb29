#pragma once
// A chord the user recorded for an action (in the settings or the first-run window) becomes
// the action's chord: it is registered first and stored in the settings only once the
// desktop holds it. A refused chord is not stored, and the action keeps its old chord.

#include <optional>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Settings/Settings.h"

namespace morvelt::app {

class HotkeyAssignment final {
 public:
  HotkeyAssignment() = delete;

  // Registers the chord (HotkeyCenter::rebound) and, when that succeeds, stores it as the
  // action's chord; the failure otherwise, with the settings untouched.
  static std::optional<HotkeyCenter::Failure> assign(HotkeyCenter& center, Settings& settings, HotkeyID id,
                                                     HotkeyBinding binding);
  // The same for going back to the action's default chord (the stored chord is removed).
  static std::optional<HotkeyCenter::Failure> reset(HotkeyCenter& center, Settings& settings, HotkeyID id);
};

}  // namespace morvelt::app
