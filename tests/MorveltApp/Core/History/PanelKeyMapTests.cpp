/*
 * Checks how a virtual key code and its modifier flags become a PanelCommand, and how the help
 * rows describe those keys. The key code and flags stored in a help row are fed back through
 * PanelCommand::from, so a shortcut changed on one side alone fails. A larger table then covers
 * modifier mixes and keys that must give no command, and another test starts from evdev codes and
 * goes through the keyboard layer. The last tests compare the text of the rows in English and with
 * Ukrainian messages loaded.
 */
#include <gtest/gtest.h>

#include "MorveltApp/Core/History/PanelCommand.h"
#include "MorveltApp/Core/History/PanelHelp.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Keyboard/KeyCodes.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::app;
using C = PanelCommand;

namespace {

// A table row joins these bits with |, so it states the exact flags passed to PanelCommand::from.
// The caps and pad bits must not disturb a match: Command-G with caps lock still searches, and
// keypad Enter with its pad bit still pastes.
constexpr std::uint64_t cmd = EventFlags::command;
constexpr std::uint64_t opt = EventFlags::option;
constexpr std::uint64_t ctl = EventFlags::control;
constexpr std::uint64_t shf = EventFlags::shift;
constexpr std::uint64_t caps = EventFlags::capsLock;
constexpr std::uint64_t pad = EventFlags::numericPad;

// An empty command means that the key must stay unclaimed, for example so that it can reach the
// search field. The name only labels a failure.
struct KeyRow {
  const char* name;
  std::uint16_t keyCode;
  std::uint64_t flags;
  std::optional<PanelCommand> command;
};

}  // namespace

// Each row of the keyboard help produces its own command.
TEST(PanelKeyMap, EveryHelpRowGivesItsCommand) {
  const auto rows = PanelHelp::shortcuts();
  // The count is pinned so that a row added to the help also gets its entry in the expected list
  // of LinuxKeyNamesAndTitles.
  ASSERT_EQ(rows.size(), 26U);
  EXPECT_EQ(PanelHelp::rows(), rows);
  for (const auto& row : rows) {
    // A row holds one key code even when it shows a group such as Ctrl+1…Ctrl+9, so this covers
    // one key of the group. The table in KeysAndModifiers covers the others.
    EXPECT_EQ(PanelCommand::from(row.keyCode, row.flagsRawValue), row.command) << row.keys << " " << row.title;
  }
}

// The whole map, including the keys the help shows as groups and the modifier rules.
TEST(PanelKeyMap, KeysAndModifiers) {
  using K = std::uint16_t;
  // Command is decided before Control: Command-Control-T cycles the type filter, while Control-T
  // transforms. Under Command, Shift reverses S and T, makes no difference to P and 1, and leaves
  // D, G, E, I, L and J without a command. The digit key codes are not in order (5 is 23, 6 is 22,
  // 7 is 26), so an index cannot be computed from the code.
  const std::vector<KeyRow> table = {
      // Return and keypad Enter, whatever else is held; Command wins over Option.
      {"Return", 36, 0, C::pasteSelected()},
      {"Shift-Return", 36, shf, C::pasteSelected()},
      {"Control-Return", 36, ctl, C::pasteSelected()},
      {"Command-Return", 36, cmd, C::pastePlain()},
      {"Command-Option-Return", 36, cmd | opt, C::pastePlain()},
      {"Option-Return", 36, opt, C::copyWithoutPasting()},
      {"keypad Enter", 76, pad, C::pasteSelected()},
      {"Command-keypad Enter", 76, cmd | pad, C::pastePlain()},
      {"Option-keypad Enter", 76, opt, C::copyWithoutPasting()},
      // Command and a letter.
      {"Command-S", 1, cmd, C::cycleSourceFilter(true)},
      {"Shift-Command-S", 1, cmd | shf, C::cycleSourceFilter(false)},
      {"Command-D", 2, cmd, C::compareMarked()},
      {"Shift-Command-D", 2, cmd | shf, std::nullopt},
      {"Command-G", 5, cmd, C::searchSelected()},
      {"Shift-Command-G", 5, cmd | shf, std::nullopt},
      {"Command-Option-G", 5, cmd | opt, std::nullopt},
      {"Control-Command-G", 5, cmd | ctl, std::nullopt},
      {"Command-G with caps lock", 5, cmd | caps, C::searchSelected()},
      {"Command-E", 14, cmd, C::snippetFromSelected()},
      {"Shift-Command-E", 14, cmd | shf, std::nullopt},
      {"Command-T", 17, cmd, C::cycleTypeFilter(true)},
      {"Shift-Command-T", 17, cmd | shf, C::cycleTypeFilter(false)},
      {"Command-I", 34, cmd, C::inspectSelected()},
      {"Shift-Command-I", 34, cmd | shf, std::nullopt},
      {"Command-P", 35, cmd, C::togglePin()},
      {"Shift-Command-P", 35, cmd | shf, C::togglePin()},
      {"Command-L", 37, cmd, C::toggleSnippets()},
      {"Shift-Command-L", 37, cmd | shf, std::nullopt},
      {"Command-J", 38, cmd, C::toggleCompareView()},
      {"Shift-Command-J", 38, cmd | shf, std::nullopt},
      {"Command-comma", 43, cmd, C::openSettings()},
      {"Command-slash", 44, cmd, C::showKeyboardHelp()},
      {"Command-Delete", 51, cmd, C::deleteSelected()},
      {"Command-1", 18, cmd, C::pasteIndex(1)},
      {"Command-2", 19, cmd, C::pasteIndex(2)},
      {"Command-3", 20, cmd, C::pasteIndex(3)},
      {"Command-4", 21, cmd, C::pasteIndex(4)},
      {"Command-5", 23, cmd, C::pasteIndex(5)},
      {"Command-6", 22, cmd, C::pasteIndex(6)},
      {"Command-7", 26, cmd, C::pasteIndex(7)},
      {"Command-8", 28, cmd, C::pasteIndex(8)},
      {"Command-9", 25, cmd, C::pasteIndex(9)},
      {"Shift-Command-1", 18, cmd | shf, C::pasteIndex(1)},
      {"Command-0 has no row", 29, cmd, std::nullopt},
      {"Command-N", 45, cmd, std::nullopt},
      {"Command-Up arrow", 126, cmd, std::nullopt},
      {"Command-Escape", 53, cmd, std::nullopt},
      {"Command-Space", 49, cmd, std::nullopt},
      {"Command-Control-T is Command's", 17, cmd | ctl, C::cycleTypeFilter(true)},
      // Control.
      {"Control-T", 17, ctl, C::transformSelected()},
      {"Control-P", 35, ctl, C::moveSelection(-1)},
      {"Control-N", 45, ctl, C::moveSelection(1)},
      {"Control-Up arrow moves like the arrow", 126, ctl, C::moveSelection(-1)},
      {"Control-Shift-Down arrow", 125, ctl | shf, C::extendSelection(1)},
      {"Control-Escape", 53, ctl, C::escape()},
      {"Control-S", 1, ctl, std::nullopt},
      {"plain T", 17, 0, std::nullopt},
      // Arrows, pages, ends.
      {"Shift-Up arrow", 126, shf, C::extendSelection(-1)},
      {"Shift-Down arrow", 125, shf, C::extendSelection(1)},
      {"Up arrow", 126, 0, C::moveSelection(-1)},
      {"Down arrow", 125, 0, C::moveSelection(1)},
      {"Option-Down arrow", 125, opt, C::moveSelection(1)},
      {"Page Up", 116, 0, C::moveSelection(-10)},
      {"Page Down", 121, 0, C::moveSelection(10)},
      {"Shift-Page Down", 121, shf, C::moveSelection(10)},
      {"Home", 115, 0, C::jump(C::Edge::first)},
      {"End", 119, 0, C::jump(C::Edge::last)},
      {"Escape", 53, 0, C::escape()},
      {"Shift-Escape", 53, shf, C::escape()},
      {"Space", 49, 0, C::quickLook()},
      {"Shift-Space", 49, shf, C::quickLook()},
      {"Option-Space", 49, opt, std::nullopt},
      {"Delete alone goes to the search field", 51, 0, std::nullopt},
      {"a letter goes to the search field", K{0}, 0, std::nullopt},
      {"Left arrow goes to the search field", 123, 0, std::nullopt},
  };
  // Control falls through to the plain meaning for the arrows and Escape, but not for letters:
  // Control-S gives nothing. Shift extends the selection with the arrows only; Shift-Page Down
  // still moves by ten.
  for (const auto& row : table) {
    EXPECT_EQ(PanelCommand::from(row.keyCode, row.flags), row.command) << row.name;
  }
}

// The key is recognised by its position: the X server's S key (evdev 31) is virtual key 1
// whatever the layout types there ("ы" or "і" under Cyrillic layouts).
TEST(PanelKeyMap, KeysByPositionUnderEveryLayout) {
  const auto code = keyboard::virtualKeyCode(keyboard::fromEvdev(31));
  // The assertion has to stop the test here, because the next line dereferences the optional.
  ASSERT_TRUE(code);
  EXPECT_EQ(PanelCommand::from(*code, cmd), C::cycleSourceFilter(true));
  EXPECT_EQ(PanelCommand::from(*keyboard::virtualKeyCode(keyboard::fromEvdev(28)), cmd), C::pastePlain()) << "Return";
}

// The help rows: Linux key names inside our window (Command is Ctrl, Option Alt, Control Super).
TEST(PanelHelpRows, LinuxKeyNamesAndTitles) {
  struct Expected {
    const char* keys;
    const char* title;
  };
  // The order counts: entries are matched with the rows by index, and the Ukrainian test relies on
  // the same places, such as index 18 for the next type and 22 for Space.
  const Expected expected[] = {
      {"↩", "Paste"},
      {"Ctrl+↩", "Paste as plain text"},
      {"Alt+↩", "Copy without pasting"},
      {"Super+T", "Transform before pasting"},
      {"Ctrl+I", "Check the characters"},
      {"Ctrl+D", "Compare the two marked"},
      {"Ctrl+J", "In the comparison: as text or as JSON"},
      {"Ctrl+E", "Make a snippet"},
      {"Ctrl+G", "Search in the browser"},
      {"Ctrl+L", "Snippets, or back to the history"},
      {"Ctrl+1…Ctrl+9", "Paste the Nth row"},
      {"↑ ↓", "Move the selection by one"},
      {"Shift+↑ Shift+↓", "Mark the rows above or below; Ctrl+click marks one"},
      {"Super+P Super+N", "Move the selection by one, without arrows"},
      {"PgUp PgDn", "Move the selection by ten"},
      {"Home End", "To the start or the end"},
      {"Ctrl+Backspace", "Delete"},
      {"Ctrl+P", "Pin or unpin"},
      {"Ctrl+T", "Next type: all · text · images · files"},
      {"Ctrl+Shift+T", "Previous type"},
      {"Ctrl+S", "Next source"},
      {"Ctrl+Shift+S", "Previous source"},
      {"Space", "Preview"},
      {"Ctrl+,", "Settings"},
      {"Ctrl+/", "This help"},
      {"Esc", "Close"},
  };
  const auto rows = PanelHelp::rows();
  // A fatal check, since the loop indexes the expected array by the row count and would read past
  // its end if there were more rows.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].keys, expected[i].keys) << "row " << i + 1;
    EXPECT_EQ(rows[i].title, expected[i].title) << "row " << i + 1;
  }
  // The order of the names is fixed and does not follow the order of the flags: cmd, opt, shf and
  // ctl come out as Ctrl, Alt, Shift and Super, then T for key code 17.
  EXPECT_EQ(PanelHelp::windowChord(17, cmd | opt | shf | ctl), "Ctrl+Alt+Shift+Super+T");
}

TEST(PanelHelpRows, Ukrainian) {
  // Taken before the Ukrainian messages are loaded, because rows() builds its text in the language
  // active at the time of the call.
  const auto english = PanelHelp::rows();
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  const auto rows = PanelHelp::rows();
  EXPECT_EQ(rows[0].title, "Вставити");
  EXPECT_EQ(rows[18].title, "Наступний тип: усе · текст · зображення · файли");
  // A key written out as a word is translated, whereas a chord such as Ctrl+↩ reads the same in
  // both languages.
  EXPECT_EQ(rows[22].keys, "Пробіл");
  EXPECT_EQ(rows[1].keys, "Ctrl+↩") << "key names are not translated";
  // Comparing with the English title finds a missing translation without listing the Ukrainian
  // texts here. It also means that a translation spelled exactly like the English would fail.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(rows[i].title, english[i].title) << "untranslated row " << i + 1;
  }
}
