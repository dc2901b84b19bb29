#pragma once
// What a pressed global chord does: the actions that type into the front application
// (correct, convert, undo, paste next) run once the chord's modifiers are up; the clipboard
// panel, the transform menu and never-correct run at once, and a transform chord pressed
// while another chord waits is ignored. The actions are closures the application hands in
// (holding it weakly); the dispatch keeps no state of its own. Main thread.

#include <functional>

#include "MorveltApp/Core/HotKeys/ChordRelease.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::app {

class HotkeyDispatch {
 public:
  using Action = std::function<void()>;

  // One closure per action; an empty one does nothing.
  struct Actions {
    Action correct;           // correct the selection (or the last word)
    Action convertAll;        // convert the whole selection (or the line)
    Action undoCorrection;    // undo the last correction
    Action pasteNext;         // paste the next item of the queue
    Action clipboardPanel;    // show or hide the clipboard history
    Action transform;         // offer the transform menu
    Action neverCorrectWord;  // never correct the offered word
  };

  HotkeyDispatch(ChordRelease& release, Actions actions) : release_(release), actions_(std::move(actions)) {}

  // Whether the chord's action waits for the chord's modifiers to come up.
  [[nodiscard]] static bool waitsForRelease(HotkeyID id) noexcept;

  // The chord was pressed (the hot-key centre's onFire).
  void fire(HotkeyID id);
  // Runs an action once the modifiers of `id`'s chord are up (also for a menu row chosen by
  // its key equivalent).
  void whenReleased(HotkeyID id, Action action);

 private:
  [[nodiscard]] const Action& actionOf(HotkeyID id) const noexcept;

  ChordRelease& release_;
  Actions actions_;
};

}  // namespace morvelt::app
