#pragma once
// The settings window's conflict check over the hot-key conflict scanner: a chord of one of
// our own actions, a shortcut of the desktop's, or a chord another program holds (asked of the
// chord registrar with an exclusive probe). The desktop's shortcuts are read at most once a
// minute.

#include <memory>

#include "MorveltApp/Core/HotKeys/HotkeyConflictScanner.h"
#include "MorveltApp/Core/Preferences/ChordConflicts.h"
#include "Platform/Base/Clock.h"
#include "Platform/Keyboard/HotkeyRegistrar.h"
#include "Platform/Keyboard/SystemShortcutSource.h"

namespace morvelt::app {

class ScannerChordConflicts final : public ChordConflicts {
 public:
  // Without a registrar no program is asked; without a shortcut source the desktop has none.
  ScannerChordConflicts(HotkeyRegistrar* registrar, SystemShortcutSource* shortcuts, const Clock& clock);

  std::optional<std::string> firstConflict(const HotkeyBinding& chord, const std::map<HotkeyID, HotkeyBinding>& ours,
                                           HotkeyID ignoring) override;

 private:
  SymbolicHotkeyCache symbolic_;
  HotkeyConflictScanner::Probe probe_;
};

}  // namespace morvelt::app
