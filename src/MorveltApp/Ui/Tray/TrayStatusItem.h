#pragma once
// The status item as a tray icon (QSystemTrayIcon): the status symbol's image for the panel,
// the status menu as its context menu, and the same menu on a left click. The menu is rebuilt
// whole from the rows, from the event loop: setMenu only queues the rebuild, so a row's own
// action may hand over new rows while Qt is still inside that row's signal. An open menu is never
// rebuilt: rows that come meanwhile (a copy every 100 ms) wait until it closes, so the row the
// user went to with the keys or the pointer stays, and Return or a click chooses it. Without a tray host
// (a bare X server, a desktop without a tray) the program goes on without the icon, and the
// log says so; Qt docks the icon when a tray host appears later.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MorveltApp/Core/Menu/StatusItem.h"

namespace morvelt::ui {

class TrayStatusItem final : public app::StatusItem {
 public:
  // Images come from `iconFolder` (AppIcons::folder() by default).
  explicit TrayStatusItem(std::filesystem::path iconFolder = {});
  ~TrayStatusItem() override;
  TrayStatusItem(const TrayStatusItem&) = delete;
  TrayStatusItem& operator=(const TrayStatusItem&) = delete;

  void setIcon(app::StatusSymbol symbol, const std::string& fallbackTitle) override;
  void setMenu(std::vector<app::MenuRow> rows) override;
  // The icon's rectangle in bottom-left screen coordinates; nothing while it is not docked.
  [[nodiscard]] std::optional<ScreenRect> frame() const override;
  void setOnOpen(std::function<void()> opened) override { onOpen_ = std::move(opened); }

  // Shows the icon (when a tray host exists; otherwise logs that the tray is missing).
  void show();
  [[nodiscard]] bool trayAvailable() const;
  // The menu as built by the last rebuild (tests, screenshots).
  [[nodiscard]] QMenu& menu() noexcept { return *menu_; }
  // Whether rows wait to be put in (queued, or held while the menu is open).
  [[nodiscard]] bool rebuildPending() const noexcept { return !!pendingRows_; }
  // The icon shown now, and whether it is the text stand-in.
  [[nodiscard]] QIcon icon() const { return tray_->icon(); }
  [[nodiscard]] bool showsTextFallback() const noexcept { return textFallback_; }

 private:
  void rebuild();

  std::filesystem::path iconFolder_;
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::optional<std::vector<app::MenuRow>> pendingRows_;
  bool textFallback_ = false;
  std::function<void()> onOpen_;
};

}  // namespace morvelt::ui
