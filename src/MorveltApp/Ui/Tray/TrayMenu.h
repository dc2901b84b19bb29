#pragma once
// The status menu's rows drawn as a QMenu: items, greyed information rows, separators, section
// headers (bold, never chosen), check marks, submenus, the global chord in the shortcut column
// ("Ctrl+Alt+K"), a subtitle after the title, tool tips, and an image before the title (PNG data
// or one of the program's symbols). A chosen row's action runs from the event loop after the
// menu closed, never inside Qt's signal: the action may rebuild the menu that holds it.

#include <QMenu>
#include <vector>

#include "MorveltApp/Core/Menu/MenuRow.h"

namespace morvelt::ui {

struct TrayMenu {
  TrayMenu() = delete;

  // Empties `menu` (its actions and the submenus an earlier fill made) and adds the rows.
  // Call it from the event loop, not from inside one of the menu's own signals.
  static void fill(QMenu& menu, const std::vector<app::MenuRow>& rows, bool darkMenu);

  // A title as a QAction text: "&" doubled (no mnemonics), the chord after a tab.
  [[nodiscard]] static QString actionText(const app::MenuRow& row);
};

}  // namespace morvelt::ui
