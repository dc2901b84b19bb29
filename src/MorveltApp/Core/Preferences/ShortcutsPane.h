#pragma once
// The Shortcuts tab: one chord per global action, stored at once in "hotkeys.v1" and
// registered at once, with a note under each chord (a refused key, a failed registration or a
// conflict). Main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "MorveltApp/Core/Preferences/ChordConflicts.h"
#include "MorveltApp/Core/Preferences/ChordNotices.h"
#include "MorveltApp/Core/Preferences/ChordRegistrar.h"
#include "MorveltApp/Core/Settings/Settings.h"

namespace morvelt::app {

class ShortcutsPane {
 public:
  // `hotkeys` gives the hot-key centre, or nothing before the hot keys are registered;
  // `conflicts` the conflict scan, or nothing to show no conflicts.
  ShortcutsPane(Settings settings, std::function<ChordRegistrar*()> hotkeys, std::function<ChordConflicts*()> conflicts,
                std::function<void()> onChange);

  // The chord in force: the user's, else the default.
  [[nodiscard]] HotkeyBinding current(HotkeyID id) const { return settings_.binding(id); }

  // The recorder's refusal of a key for the action, or nothing to clear it.
  void refuse(HotkeyID id, std::optional<std::string> text);
  // Stores the chord (nothing or the default removes the user's chord) and registers the chord
  // now in force, except the never-correct chord, which is registered only while an offer is
  // open. A chord the desktop refuses (another program holds it) is not kept: the previous
  // chord is stored and registered again, and the note says so. A chord another of our actions
  // holds stays stored, with the failure in its note.
  void record(std::optional<HotkeyBinding> chord, HotkeyID id);

  // The note of every action, computed afresh: its refusal, its failure or its first conflict.
  [[nodiscard]] std::map<HotkeyID, ChordNotices::Line> notes() const;
  [[nodiscard]] const ChordNotices& notices() const noexcept { return notices_; }

  // Forgets every refusal and failure (the window closed).
  void reset() { notices_ = {}; }

 private:
  Settings settings_;
  std::function<ChordRegistrar*()> hotkeys_;
  std::function<ChordConflicts*()> conflicts_;
  std::function<void()> onChange_;
  ChordNotices notices_;
};

}  // namespace morvelt::app
