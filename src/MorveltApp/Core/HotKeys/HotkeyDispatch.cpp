/*
 * Routes a pressed chord to its closure along one of two paths. Actions that wait are handed to
 * the shared release object, which holds them until the modifiers are up; the others run inside
 * the call itself. The transform chord first asks that same object whether something is pending.
 */
#include "MorveltApp/Core/HotKeys/HotkeyDispatch.h"

namespace morvelt::app {

bool HotkeyDispatch::waitsForRelease(HotkeyID id) noexcept {
  return id == HotkeyID::correct || id == HotkeyID::convertAll || id == HotkeyID::undoCorrection ||
         id == HotkeyID::pasteNext;
}

const HotkeyDispatch::Action& HotkeyDispatch::actionOf(HotkeyID id) const noexcept {
  switch (id.value) {
    case HotkeyID::Case::correct: return actions_.correct;
    case HotkeyID::Case::convertAll: return actions_.convertAll;
    case HotkeyID::Case::undoCorrection: return actions_.undoCorrection;
    case HotkeyID::Case::pasteNext: return actions_.pasteNext;
    case HotkeyID::Case::clipboardPanel: return actions_.clipboardPanel;
    case HotkeyID::Case::transform: return actions_.transform;
    case HotkeyID::Case::neverCorrectWord: return actions_.neverCorrectWord;
  }
  return actions_.correct;
}

void HotkeyDispatch::fire(HotkeyID id) {
  if (waitsForRelease(id)) {
    // The closure is copied here, so the pending action does not refer back to the table.
    whenReleased(id, actionOf(id));
    return;
  }
  if (id == HotkeyID::transform) {
    // The transform menu would take the keyboard from the action about to type.
    if (const auto waiting = release_.waiting()) {
      if (release_.note) {
        release_.note(
            LogLine("chord.ignored", {LogField::caseName("chord", id), LogField::caseName("waiting", *waiting)}));
      }
      // The press is dropped, not queued; it must be made again.
      return;
    }
  }
  if (const Action& action = actionOf(id)) action();
}

void HotkeyDispatch::whenReleased(HotkeyID id, Action action) {
  // An empty action is still handed over and is tested only when it runs.
  release_.press(id, [action = std::move(action)] {
    if (action) action();
  });
}

}  // namespace morvelt::app
