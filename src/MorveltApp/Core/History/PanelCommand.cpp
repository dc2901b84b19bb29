/*
 * Maps a key press to a panel command, and writes commands out as text. The map tests Return
 * first, then hands every other Command press to a table of its own, then tries Control and Shift,
 * and ends with the unmodified keys. The first match wins, so the order of the tests decides what
 * a combination of modifiers means. An empty result means the key is not the panel's. The
 * functions keep no state.
 */
#include "MorveltApp/Core/History/PanelCommand.h"

#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

// The paste number of a digit key, or 0.
int digitNumber(std::uint16_t keyCode) noexcept {
  // Each digit is listed because the key codes do not run in digit order: 6 is code 22 and 5 is
  // code 23, so subtracting a base would swap them.
  switch (keyCode) {
    case PanelKey::digit1: return 1;
    case PanelKey::digit2: return 2;
    case PanelKey::digit3: return 3;
    case PanelKey::digit4: return 4;
    case PanelKey::digit5: return 5;
    case PanelKey::digit6: return 6;
    case PanelKey::digit7: return 7;
    case PanelKey::digit8: return 8;
    case PanelKey::digit9: return 9;
    default: return 0;
  }
}

// Keys held with Command: the key code alone decides.
std::optional<PanelCommand> withCommand(std::uint16_t keyCode, bool shift, bool control, bool option) noexcept {
  using C = PanelCommand;
  // Shift reverses the two filter cycles and turns d, e, i, l and j off; g accepts no further
  // modifier. The remaining keys ignore whatever else is held, so Command-Shift-P still toggles
  // the pin.
  switch (keyCode) {
    case PanelKey::s: return C::cycleSourceFilter(!shift);
    case PanelKey::d: return shift ? std::nullopt : std::optional{C::compareMarked()};
    case PanelKey::g: return (shift || control || option) ? std::nullopt : std::optional{C::searchSelected()};
    case PanelKey::e: return shift ? std::nullopt : std::optional{C::snippetFromSelected()};
    case PanelKey::t: return C::cycleTypeFilter(!shift);
    case PanelKey::i: return shift ? std::nullopt : std::optional{C::inspectSelected()};
    case PanelKey::p: return C::togglePin();
    case PanelKey::l: return shift ? std::nullopt : std::optional{C::toggleSnippets()};
    case PanelKey::j: return shift ? std::nullopt : std::optional{C::toggleCompareView()};
    case PanelKey::comma: return C::openSettings();
    case PanelKey::slash: return C::showKeyboardHelp();
    case PanelKey::deleteBackward: return C::deleteSelected();
    default: break;
  }
  // Digits ignore the other modifiers: Command-Shift-3 also gives pasteIndex(3). Zero marks a key
  // that is no digit, which leaves the press unclaimed.
  if (const int number = digitNumber(keyCode); number != 0) return C::pasteIndex(number);
  return std::nullopt;
}

}  // namespace

std::optional<PanelCommand> PanelCommand::from(std::uint16_t keyCode, std::uint64_t flags) noexcept {
  const bool shift = (flags & EventFlags::shift) != 0;
  const bool control = (flags & EventFlags::control) != 0;
  const bool option = (flags & EventFlags::option) != 0;
  const bool command = (flags & EventFlags::command) != 0;

  // Return and keypad Enter, whatever else is held; Command wins over Option.
  if (keyCode == PanelKey::returnKey || keyCode == PanelKey::keypadEnter) {
    if (command) return pastePlain();
    if (option) return copyWithoutPasting();
    return pasteSelected();
  }
  // Returns even when the table has no entry, so a Command press never falls through to the plain
  // keys below: Command with an arrow gives nothing instead of moving the selection. Command also
  // wins over Control here, so both with T cycle the type filter and do not transform.
  if (command) return withCommand(keyCode, shift, control, option);
  if (control) {
    if (keyCode == PanelKey::t) return transformSelected();
    if (keyCode == PanelKey::p) return moveSelection(-1);
    if (keyCode == PanelKey::n) return moveSelection(1);
    // Any other key goes on with Control still held: Control with an arrow moves like the arrow.
  }
  // Must come before the switch, which does not look at Shift and would turn these presses into
  // plain moves. Only the arrows extend; Shift with Page Down still gives moveSelection(10).
  if (shift && keyCode == PanelKey::upArrow) return extendSelection(-1);
  if (shift && keyCode == PanelKey::downArrow) return extendSelection(1);
  switch (keyCode) {
    case PanelKey::space: return option ? std::nullopt : std::optional{quickLook()};
    case PanelKey::escape: return escape();
    case PanelKey::home: return jump(Edge::first);
    case PanelKey::end: return jump(Edge::last);
    case PanelKey::pageUp: return moveSelection(-pageStep);
    case PanelKey::pageDown: return moveSelection(pageStep);
    case PanelKey::upArrow: return moveSelection(-1);
    case PanelKey::downArrow: return moveSelection(1);
    default: return std::nullopt;
  }
}

std::string_view caseName(PanelCommand::Case kind) noexcept {
  using C = PanelCommand::Case;
  // There is no default label, so a compiler that checks enum switches can report a case added
  // without a name.
  switch (kind) {
    case C::moveSelection: return "moveSelection";
    case C::extendSelection: return "extendSelection";
    case C::jump: return "jump";
    case C::pasteIndex: return "pasteIndex";
    case C::cycleTypeFilter: return "cycleTypeFilter";
    case C::cycleSourceFilter: return "cycleSourceFilter";
    case C::moveInQueue: return "moveInQueue";
    case C::pasteSelected: return "pasteSelected";
    case C::pastePlain: return "pastePlain";
    case C::copyWithoutPasting: return "copyWithoutPasting";
    case C::transformSelected: return "transformSelected";
    case C::inspectSelected: return "inspectSelected";
    case C::compareMarked: return "compareMarked";
    case C::toggleCompareView: return "toggleCompareView";
    case C::deleteSelected: return "deleteSelected";
    case C::togglePin: return "togglePin";
    case C::quickLook: return "quickLook";
    case C::openSettings: return "openSettings";
    case C::showKeyboardHelp: return "showKeyboardHelp";
    case C::escape: return "escape";
    case C::removeFromQueue: return "removeFromQueue";
    case C::toggleSnippets: return "toggleSnippets";
    case C::snippetFromSelected: return "snippetFromSelected";
    case C::searchSelected: return "searchSelected";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& os, const PanelCommand& command) {
  using C = PanelCommand::Case;
  // A new case that carries an argument needs a label here too; otherwise the default branch
  // prints its name and drops the argument.
  os << caseName(command.kind);
  switch (command.kind) {
    case C::moveSelection:
    case C::extendSelection:
    case C::pasteIndex:
    case C::moveInQueue: return os << '(' << command.argument << ')';
    case C::jump: return os << (command.edge() == PanelCommand::Edge::first ? "(first)" : "(last)");
    case C::cycleTypeFilter:
    case C::cycleSourceFilter: return os << (command.forward() ? "(forward)" : "(backward)");
    default: return os;
  }
}

}  // namespace morvelt::app
