/*
 * Stores a recorded chord in the settings, tries to register it and keeps the outcome as a notice
 * for that action. Both the settings and the registrar can be rolled back within one call, so the
 * order in `record` matters. `notes` combines the kept notices with a conflict scan that runs
 * afresh on each call.
 */
#include "MorveltApp/Core/Preferences/ShortcutsPane.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

ShortcutsPane::ShortcutsPane(Settings settings, std::function<ChordRegistrar*()> hotkeys,
                             std::function<ChordConflicts*()> conflicts, std::function<void()> onChange)
    : settings_(std::move(settings)),
      hotkeys_(std::move(hotkeys)),
      conflicts_(std::move(conflicts)),
      onChange_(std::move(onChange)) {}

void ShortcutsPane::refuse(HotkeyID id, std::optional<std::string> text) {
  if (text) {
    notices_.refusals[id] = std::move(*text);
  } else {
    notices_.refusals.erase(id);
  }
}

void ShortcutsPane::record(std::optional<HotkeyBinding> chord, HotkeyID id) {
  // Taken before the write: restoring the whole override set also brings back the absence of an
  // override, which storing `previousChord` could not express.
  const auto previous = settings_.hotkeyOverrides();
  const auto previousChord = settings_.binding(id);
  settings_.setBinding(chord, id);

  std::optional<std::string> failure;
  ChordRegistrar* center = hotkeys_ ? hotkeys_() : nullptr;
  if (center && !id.isDynamic()) {
    if (auto refused = center->registerChord(id, settings_.binding(id))) {
      failure = refused->message();
      // When the refused chord equals the earlier one there is nothing to return to, so it stays
      // stored and only the failure is noted.
      if (refused->kind == ChordRegistrar::Failure::Kind::refused && !(settings_.binding(id) == previousChord)) {
        // Another program holds the chord: keep the one that worked.
        settings_.setHotkeyOverrides(previous);
        (void)center->registerChord(id, previousChord);
        *failure += l10n::localizedFormat(textDomain, "; the previous chord stays: %@",
                                          {previousChord.globalDisplay()});
      }
    }
  }
  if (failure) {
    notices_.failures[id] = std::move(*failure);
  } else {
    notices_.failures.erase(id);
  }
  if (onChange_) onChange_();
}

std::map<HotkeyID, ChordNotices::Line> ShortcutsPane::notes() const {
  std::map<HotkeyID, HotkeyBinding> inForce;
  // Filled completely before the scan, which compares each chord with those of all the actions.
  for (const auto id : HotkeyID::allCases) inForce[id] = settings_.binding(id);
  std::map<HotkeyID, ChordNotices::Line> notes;
  for (const auto id : HotkeyID::allCases) {
    std::optional<std::string> conflict;
    if (ChordConflicts* scan = conflicts_ ? conflicts_() : nullptr)
      conflict = scan->firstConflict(inForce[id], inForce, id);
    notes[id] = notices_.line(id, conflict);
  }
  return notes;
}

}  // namespace morvelt::app
