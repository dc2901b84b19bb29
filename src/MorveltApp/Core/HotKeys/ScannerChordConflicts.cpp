/*
 * Binds the scanner to one shortcut cache and one probe, kept across calls, and reduces its list
 * to a single message.
 */
#include "MorveltApp/Core/HotKeys/ScannerChordConflicts.h"

namespace morvelt::app {

// Either pointer may be null: the reader then yields no shortcuts, and the probe answers 0,
// meaning free. Pointers that are given must outlive this object, because both closures keep using
// them.
ScannerChordConflicts::ScannerChordConflicts(HotkeyRegistrar* registrar, SystemShortcutSource* shortcuts,
                                             const Clock& clock)
    : symbolic_(
          [shortcuts]() -> std::vector<SystemShortcut> {
            return shortcuts != nullptr ? shortcuts->shortcuts() : std::vector<SystemShortcut>{};
          },
          clock),
      probe_(registrar != nullptr ? HotkeyConflictScanner::exclusiveProbe(*registrar)
                                  : HotkeyConflictScanner::Probe([](const HotkeyBinding&) { return 0; })) {}

std::optional<std::string> ScannerChordConflicts::firstConflict(const HotkeyBinding& chord,
                                                                const std::map<HotkeyID, HotkeyBinding>& ours,
                                                                HotkeyID ignoring) {
  const auto conflicts = HotkeyConflictScanner::scan(chord, ours, ignoring, symbolic_, probe_);
  if (conflicts.empty()) return std::nullopt;
  // The front entry puts our own action or an invalid chord first, then the desktop, then another
  // program.
  return conflicts.front().message();
}

}  // namespace morvelt::app
