#pragma once
// One row of a menu the application builds in code (the status menu, its submenus): a value
// the views turn into their own menu items. Menus are rebuilt whole from these rows, never
// patched row by row.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"

namespace morvelt::app {

struct MenuRow {
  enum class Kind : std::uint8_t {
    item,       // a row the user can choose (unless disabled: an information row drawn greyed)
    separator,  // a line between sections
    header,     // a section title, never chosen
  };

  Kind kind = Kind::item;
  std::string title;
  bool enabled = true;
  bool checked = false;
  // The global chord that runs the same action, shown beside the title.
  std::optional<HotkeyBinding> chord;
  // A second, smaller line under the title (an item's size, age or state).
  std::string subtitle;
  // A short text at the row's right edge, in the chord's column (an item's age); shown only
  // when the row has no chord.
  std::string trailing;
  std::string toolTip;
  // An image before the title: PNG data (an application's icon)...
  std::shared_ptr<const std::vector<std::uint8_t>> iconPNG;
  // ...or the name of one of the program's own symbols.
  std::string symbol;
  // Runs on the main thread when the row is chosen. The view runs it after the menu closed,
  // so the action may rebuild the menu that holds it.
  std::function<void()> action;
  // The rows of the submenu this row opens. A row with a submenu and an action runs the action
  // when the row itself is clicked and opens the submenu on hover (an item's alternates); a
  // row with only a submenu just opens it.
  std::vector<MenuRow> submenu;

  // A row that runs `action`.
  static MenuRow item(std::string title, std::function<void()> action);
  // A greyed information row.
  static MenuRow info(std::string title);
  static MenuRow separator();
  static MenuRow header(std::string title);
  // A row opening a submenu.
  static MenuRow menu(std::string title, std::vector<MenuRow> rows);

  [[nodiscard]] bool isSeparator() const noexcept { return kind == Kind::separator; }
};

// The titles of the rows, separators as "—", for tests and logs of what a menu shows.
[[nodiscard]] std::vector<std::string> titles(const std::vector<MenuRow>& rows);
// The first row (searching submenus too) whose title is `title`; nullptr when none is.
[[nodiscard]] const MenuRow* findRow(const std::vector<MenuRow>& rows, const std::string& title);

}  // namespace morvelt::app
