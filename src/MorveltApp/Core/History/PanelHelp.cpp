/*
 * Builds the table of panel shortcuts, pairing the text a user reads with the key code, flags and
 * command behind it. Each row's key text comes from windowChord(), which puts modifier names in
 * front of keyName(); rows for a group of keys join several such chords. Nothing is cached: titles
 * and names are looked up again on each call, so a language change shows in the next table.
 */
#include "MorveltApp/Core/History/PanelHelp.h"

#include <initializer_list>
#include <utility>

#include "MorveltApp/Core/History/PanelTypeFilter.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"

namespace morvelt::app {
namespace {

// Short names for the flag bits, which follow the Mac modifiers; windowChord() turns them into the
// names shown, so cmd reads as Ctrl and ctl as Super.
constexpr std::uint64_t none = 0;
constexpr std::uint64_t cmd = EventFlags::command;
constexpr std::uint64_t opt = EventFlags::option;
constexpr std::uint64_t ctl = EventFlags::control;
constexpr std::uint64_t shf = EventFlags::shift;

struct Chord {
  std::uint16_t keyCode;
  std::uint64_t flags;
};

// How a row shows a group of keys: each chord rendered, joined by the separator.
std::string chords(std::initializer_list<Chord> list, const char* separator) {
  std::string out;
  for (const Chord& chord : list) {
    // The separator goes in only once something is written, so a single chord stands alone and
    // digits 1 and 9 with "…" give "Ctrl+1…Ctrl+9".
    if (!out.empty()) out += separator;
    out += PanelHelp::windowChord(chord.keyCode, chord.flags);
  }
  return out;
}

std::string titled(const char* english) { return l10n::localized(textDomain, english); }

// Lists the filters' own titles in the order of allPanelTypeFilters, joined by " · ", and puts
// them into the localised sentence. A filter added to that list therefore appears in the help with
// no change here.
std::string nextTypeTitle() {
  std::string titles;
  for (const PanelTypeFilter filter : allPanelTypeFilters) {
    if (!titles.empty()) titles += " · ";
    titles += title(filter);
  }
  return l10n::localizedFormat(textDomain, "Next type: %@", {titles});
}

}  // namespace

// Fixed names come first, because these keys are shown by a symbol or word. Other keys take the
// name of their keyboard position, and a code found in neither is still shown, for instance 200 as
// "#200".
std::string PanelHelp::keyName(std::uint16_t keyCode) {
  switch (keyCode) {
    case PanelKey::returnKey: return "↩";
    case PanelKey::keypadEnter: return "Enter";
    case PanelKey::space: return l10n::localized(textDomain, "Space");
    case PanelKey::deleteBackward: return "Backspace";
    case PanelKey::escape: return "Esc";
    case PanelKey::home: return "Home";
    case PanelKey::end: return "End";
    case PanelKey::pageUp: return "PgUp";
    case PanelKey::pageDown: return "PgDn";
    case PanelKey::upArrow: return "↑";
    case PanelKey::downArrow: return "↓";
    case 123: return "←";
    case 124: return "→";
    default: break;
  }
  for (const auto& position : keyboard::keyPositions()) {
    if (position.virtualKeyCode == keyCode) return std::string(position.name);
  }
  return "#" + std::to_string(keyCode);
}

std::string PanelHelp::windowChord(std::uint16_t keyCode, std::uint64_t flags) {
  std::string out;
  // Inside our windows: Command is Ctrl, Option is Alt, Control is Super.
  const std::pair<std::uint64_t, const char*> modifiers[] = {
      {cmd, "Ctrl"}, {opt, "Alt"}, {shf, "Shift"}, {ctl, "Super"}};
  for (const auto& [bit, name] : modifiers) {
    // The order of the table decides the order of the names, not the order of the bits: shift and
    // command together on T give "Ctrl+Shift+T". Flag bits outside the four are ignored.
    if ((flags & bit) != 0) {
      out += name;
      out += '+';
    }
  }
  return out + keyName(keyCode);
}

// The key text and the key code with its flags are passed separately in each row, so a changed
// shortcut must be changed in both places or the help shows one key while the row carries another.
std::vector<PanelShortcut> PanelHelp::shortcuts() {
  using C = PanelCommand;
  using K = std::uint16_t;
  const auto row = [](std::string keys, std::string title, K keyCode, std::uint64_t flags, PanelCommand command) {
    return PanelShortcut{std::move(keys), std::move(title), keyCode, flags, command};
  };
  const auto one = [](K keyCode, std::uint64_t flags) { return windowChord(keyCode, flags); };

  // A row that shows several keys carries just one of them with its matching command: the digits
  // row holds digit 1 with pasteIndex(1), the arrow and page rows hold the downward key with a
  // positive step, and the Home and End row holds Home with the first edge. The order here is the
  // order on screen.
  return {
      row(one(PanelKey::returnKey, none), titled("Paste"), PanelKey::returnKey, none, C::pasteSelected()),
      row(one(PanelKey::returnKey, cmd), titled("Paste as plain text"), PanelKey::returnKey, cmd, C::pastePlain()),
      row(one(PanelKey::returnKey, opt), titled("Copy without pasting"), PanelKey::returnKey, opt,
          C::copyWithoutPasting()),
      row(one(PanelKey::t, ctl), titled("Transform before pasting"), PanelKey::t, ctl, C::transformSelected()),
      row(one(PanelKey::i, cmd), titled("Check the characters"), PanelKey::i, cmd, C::inspectSelected()),
      row(one(PanelKey::d, cmd), titled("Compare the two marked"), PanelKey::d, cmd, C::compareMarked()),
      row(one(PanelKey::j, cmd), titled("In the comparison: as text or as JSON"), PanelKey::j, cmd,
          C::toggleCompareView()),
      row(one(PanelKey::e, cmd), titled("Make a snippet"), PanelKey::e, cmd, C::snippetFromSelected()),
      row(one(PanelKey::g, cmd), titled("Search in the browser"), PanelKey::g, cmd, C::searchSelected()),
      row(one(PanelKey::l, cmd), titled("Snippets, or back to the history"), PanelKey::l, cmd, C::toggleSnippets()),
      row(chords({{PanelKey::digit1, cmd}, {PanelKey::digit9, cmd}}, "…"), titled("Paste the Nth row"),
          PanelKey::digit1, cmd, C::pasteIndex(1)),
      row(chords({{PanelKey::upArrow, none}, {PanelKey::downArrow, none}}, " "), titled("Move the selection by one"),
          PanelKey::downArrow, none, C::moveSelection(1)),
      row(chords({{PanelKey::upArrow, shf}, {PanelKey::downArrow, shf}}, " "),
          titled("Mark the rows above or below; Ctrl+click marks one"), PanelKey::downArrow, shf,
          C::extendSelection(1)),
      row(chords({{PanelKey::p, ctl}, {PanelKey::n, ctl}}, " "), titled("Move the selection by one, without arrows"),
          PanelKey::n, ctl, C::moveSelection(1)),
      row(chords({{PanelKey::pageUp, none}, {PanelKey::pageDown, none}}, " "), titled("Move the selection by ten"),
          PanelKey::pageDown, none, C::moveSelection(PanelCommand::pageStep)),
      row(chords({{PanelKey::home, none}, {PanelKey::end, none}}, " "), titled("To the start or the end"),
          PanelKey::home, none, C::jump(PanelCommand::Edge::first)),
      row(one(PanelKey::deleteBackward, cmd), titled("Delete"), PanelKey::deleteBackward, cmd, C::deleteSelected()),
      row(one(PanelKey::p, cmd), titled("Pin or unpin"), PanelKey::p, cmd, C::togglePin()),
      row(one(PanelKey::t, cmd), nextTypeTitle(), PanelKey::t, cmd, C::cycleTypeFilter(true)),
      row(one(PanelKey::t, shf | cmd), titled("Previous type"), PanelKey::t, shf | cmd, C::cycleTypeFilter(false)),
      row(one(PanelKey::s, cmd), titled("Next source"), PanelKey::s, cmd, C::cycleSourceFilter(true)),
      row(one(PanelKey::s, shf | cmd), titled("Previous source"), PanelKey::s, shf | cmd, C::cycleSourceFilter(false)),
      row(one(PanelKey::space, none), titled("Preview"), PanelKey::space, none, C::quickLook()),
      row(one(PanelKey::comma, cmd), titled("Settings"), PanelKey::comma, cmd, C::openSettings()),
      row(one(PanelKey::slash, cmd), titled("This help"), PanelKey::slash, cmd, C::showKeyboardHelp()),
      row(one(PanelKey::escape, none), titled("Close"), PanelKey::escape, none, C::escape()),
  };
}

}  // namespace morvelt::app
