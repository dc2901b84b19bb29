/*
 * Makes the kinds of menu row and looks through finished rows: titles() lists one level only,
 * findRow() goes down into submenus.
 */
#include "MorveltApp/Core/Menu/MenuRow.h"

#include <utility>

namespace morvelt::app {

MenuRow MenuRow::item(std::string title, std::function<void()> action) {
  MenuRow row;
  row.title = std::move(title);
  row.action = std::move(action);
  return row;
}

MenuRow MenuRow::info(std::string title) {
  MenuRow row;
  row.title = std::move(title);
  // The kind stays `item`; only this flag marks the row as information.
  row.enabled = false;
  return row;
}

MenuRow MenuRow::separator() {
  MenuRow row;
  row.kind = Kind::separator;
  row.enabled = false;
  return row;
}

MenuRow MenuRow::header(std::string title) {
  MenuRow row;
  row.kind = Kind::header;
  row.title = std::move(title);
  row.enabled = false;
  return row;
}

MenuRow MenuRow::menu(std::string title, std::vector<MenuRow> rows) {
  MenuRow row;
  row.title = std::move(title);
  row.submenu = std::move(rows);
  return row;
}

std::vector<std::string> titles(const std::vector<MenuRow>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.isSeparator() ? std::string("—") : row.title);
  return out;
}

// Searches depth first: a match inside an earlier row's submenu wins over a later row of the outer
// level. The pointer leads into `rows`, so it is valid only until that vector changes or goes
// away.
const MenuRow* findRow(const std::vector<MenuRow>& rows, const std::string& title) {
  for (const auto& row : rows) {
    if (!row.isSeparator() && row.title == title) return &row;
    if (const auto* inner = findRow(row.submenu, title)) return inner;
  }
  return nullptr;
}

}  // namespace morvelt::app
