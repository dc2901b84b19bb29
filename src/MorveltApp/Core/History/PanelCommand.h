#pragma once
// What a key or a click asks of the history panel. The panel's state turns each command into
// an effect (PanelModel::apply); the keyboard map (`from`) turns a key press into a command.
//
// Keys are recognised by position: `from` takes the virtual key code of the pressed key (the
// Mac numbering of key positions, Platform/KeyCodes.h) and the modifier flags in the Mac bits
// (Platform/KeyEvents.h, EventFlags), never the character typed, so the shortcuts behave the
// same under every layout, Cyrillic ones included. Inside the program's own windows the Linux
// modifiers stand for the Mac ones as follows, and the window layer must report them so:
//   Ctrl  → EventFlags::command  (so "Command-1" is Ctrl+1 and "Command-Return" Ctrl+Return)
//   Alt   → EventFlags::option
//   Super → EventFlags::control  (so "Control-T" is Super+T)
//   Shift → EventFlags::shift
// (Global hot keys map differently: there Super is Command and Ctrl is Control.)

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>

namespace morvelt::app {

struct PanelCommand {
  enum class Case : std::uint8_t {
    moveSelection,      // argument: signed step
    extendSelection,    // argument: signed step
    jump,               // argument: Edge
    pasteIndex,         // argument: 1 to 9
    cycleTypeFilter,    // argument: 1 forward, 0 backward
    cycleSourceFilter,  // argument: 1 forward, 0 backward
    moveInQueue,        // argument: signed step
    pasteSelected,
    pastePlain,
    copyWithoutPasting,
    transformSelected,
    inspectSelected,
    compareMarked,
    toggleCompareView,
    deleteSelected,
    togglePin,
    quickLook,
    openSettings,
    showKeyboardHelp,
    escape,
    removeFromQueue,
    toggleSnippets,
    snippetFromSelected,
    searchSelected,
  };
  enum class Edge : std::uint8_t { first, last };

  // Rows per page-up or page-down step.
  static constexpr int pageStep = 10;
  // The most source pills the panel offers.
  static constexpr int sourcePillCeiling = 4;

  Case kind = Case::pasteSelected;
  int argument = 0;  // the payload of the cases that carry one, 0 for the others

  static PanelCommand moveSelection(int step) { return {Case::moveSelection, step}; }
  static PanelCommand extendSelection(int step) { return {Case::extendSelection, step}; }
  static PanelCommand jump(Edge edge) { return {Case::jump, edge == Edge::first ? 0 : 1}; }
  static PanelCommand pasteIndex(int number) { return {Case::pasteIndex, number}; }
  static PanelCommand cycleTypeFilter(bool forward) { return {Case::cycleTypeFilter, forward ? 1 : 0}; }
  static PanelCommand cycleSourceFilter(bool forward) { return {Case::cycleSourceFilter, forward ? 1 : 0}; }
  static PanelCommand moveInQueue(int step) { return {Case::moveInQueue, step}; }
  // The cases without payload.
  static PanelCommand plain(Case kind) { return {kind, 0}; }
  static PanelCommand pasteSelected() { return plain(Case::pasteSelected); }
  static PanelCommand pastePlain() { return plain(Case::pastePlain); }
  static PanelCommand copyWithoutPasting() { return plain(Case::copyWithoutPasting); }
  static PanelCommand transformSelected() { return plain(Case::transformSelected); }
  static PanelCommand inspectSelected() { return plain(Case::inspectSelected); }
  static PanelCommand compareMarked() { return plain(Case::compareMarked); }
  static PanelCommand toggleCompareView() { return plain(Case::toggleCompareView); }
  static PanelCommand deleteSelected() { return plain(Case::deleteSelected); }
  static PanelCommand togglePin() { return plain(Case::togglePin); }
  static PanelCommand quickLook() { return plain(Case::quickLook); }
  static PanelCommand openSettings() { return plain(Case::openSettings); }
  static PanelCommand showKeyboardHelp() { return plain(Case::showKeyboardHelp); }
  static PanelCommand escape() { return plain(Case::escape); }
  static PanelCommand removeFromQueue() { return plain(Case::removeFromQueue); }
  static PanelCommand toggleSnippets() { return plain(Case::toggleSnippets); }
  static PanelCommand snippetFromSelected() { return plain(Case::snippetFromSelected); }
  static PanelCommand searchSelected() { return plain(Case::searchSelected); }

  [[nodiscard]] int step() const noexcept { return argument; }
  [[nodiscard]] Edge edge() const noexcept { return argument == 0 ? Edge::first : Edge::last; }
  [[nodiscard]] bool forward() const noexcept { return argument != 0; }

  // The keyboard map of the history panel: the command of a key press, or nothing when the key
  // should go on to the search field or the window.
  static std::optional<PanelCommand> from(std::uint16_t keyCode, std::uint64_t modifierFlags) noexcept;

  friend bool operator==(const PanelCommand&, const PanelCommand&) = default;
};

std::string_view caseName(PanelCommand::Case kind) noexcept;
// "moveSelection(-1)", "jump(last)", "pasteSelected".
std::ostream& operator<<(std::ostream& os, const PanelCommand& command);

// The virtual key codes the panel's keys use (key positions as a US keyboard labels them).
namespace PanelKey {
inline constexpr std::uint16_t s = 1;
inline constexpr std::uint16_t d = 2;
inline constexpr std::uint16_t g = 5;
inline constexpr std::uint16_t e = 14;
inline constexpr std::uint16_t t = 17;
inline constexpr std::uint16_t digit1 = 18;
inline constexpr std::uint16_t digit2 = 19;
inline constexpr std::uint16_t digit3 = 20;
inline constexpr std::uint16_t digit4 = 21;
inline constexpr std::uint16_t digit6 = 22;
inline constexpr std::uint16_t digit5 = 23;
inline constexpr std::uint16_t digit9 = 25;
inline constexpr std::uint16_t digit7 = 26;
inline constexpr std::uint16_t digit8 = 28;
inline constexpr std::uint16_t i = 34;
inline constexpr std::uint16_t p = 35;
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t l = 37;
inline constexpr std::uint16_t j = 38;
inline constexpr std::uint16_t comma = 43;
inline constexpr std::uint16_t slash = 44;
inline constexpr std::uint16_t n = 45;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteBackward = 51;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t keypadEnter = 76;
inline constexpr std::uint16_t home = 115;
inline constexpr std::uint16_t pageUp = 116;
inline constexpr std::uint16_t end = 119;
inline constexpr std::uint16_t pageDown = 121;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
}  // namespace PanelKey

}  // namespace morvelt::app

template <>
struct std::hash<morvelt::app::PanelCommand> {
  std::size_t operator()(const morvelt::app::PanelCommand& c) const noexcept {
    return std::hash<int>{}(static_cast<int>(c.kind) * 131 + c.argument);
  }
};
