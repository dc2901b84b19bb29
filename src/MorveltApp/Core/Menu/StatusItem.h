#pragma once
// The status item: the program's icon in the panel's tray and the menu it opens. The Qt tray
// icon implements it in the application; InMemoryStatusItem records what it was given.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Menu/MenuRow.h"
#include "Platform/Base/ScreenRect.h"

namespace morvelt::app {

// The images the status item shows.
enum class StatusSymbol : std::uint8_t {
  menubar,              // the program's own icon: correction is active
  checkmark,            // a correction was just applied
  pauseCircle,          // paused by the user, or the front application is excluded
  exclamationTriangle,  // the engine is not ready
  lockFill,             // another application holds secure input
};

// The resource name of a symbol's image ("menubar", "checkmark", "pause.circle",
// "exclamationmark.triangle", "lock.fill").
[[nodiscard]] std::string_view resourceName(StatusSymbol symbol) noexcept;

class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // Shows the symbol's image; when the image cannot be drawn, `fallbackTitle` shows instead.
  virtual void setIcon(StatusSymbol symbol, const std::string& fallbackTitle) = 0;
  // Replaces the whole menu.
  virtual void setMenu(std::vector<MenuRow> rows) = 0;
  // The item's rectangle on the screen, when the panel tells it.
  [[nodiscard]] virtual std::optional<ScreenRect> frame() const = 0;
  // `opened` runs each time the user opens the menu, as it opens (main thread); by default the
  // item does not tell.
  virtual void setOnOpen(std::function<void()> /*opened*/) {}
};

class InMemoryStatusItem final : public StatusItem {
 public:
  void setIcon(StatusSymbol symbol, const std::string& fallbackTitle) override {
    icon = symbol;
    title = fallbackTitle;
    ++iconDraws;
  }
  void setMenu(std::vector<MenuRow> rows) override {
    menu = std::move(rows);
    ++rebuilds;
  }
  [[nodiscard]] std::optional<ScreenRect> frame() const override { return rect; }
  void setOnOpen(std::function<void()> opened) override { onOpen = std::move(opened); }

  // The user opens the menu.
  void open() {
    if (onOpen) onOpen();
  }

  // Runs the action of the row with this title (searching submenus); whether one ran.
  bool choose(const std::string& rowTitle) {
    const MenuRow* row = findRow(menu, rowTitle);
    if (row == nullptr || !row->enabled || !row->action) return false;
    auto action = row->action;  // the action may rebuild the menu that holds it
    action();
    return true;
  }

  std::optional<StatusSymbol> icon;
  std::string title;
  std::vector<MenuRow> menu;
  std::size_t rebuilds = 0;
  std::size_t iconDraws = 0;
  std::optional<ScreenRect> rect;
  std::function<void()> onOpen;
};

}  // namespace morvelt::app
