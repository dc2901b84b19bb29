#pragma once
// The application's views on Qt: the tray's status item, the About window (made on first use and
// kept), the update check's window and fetcher, the heads-up display and the transform menu. The
// application core asks for its windows through this object. Main thread only; made after the
// QApplication, gone before it.

#include <memory>
#include <string>

#include "MorveltApp/Core/Menu/StatusItem.h"
#include "MorveltApp/Core/Shell/AppViews.h"
#include "MorveltApp/Core/Updates/UpdateCoordinator.h"
#include "MorveltApp/Ui/About/AboutWindow.h"
#include "MorveltApp/Ui/Common/QtTransformMenuView.h"
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"
#include "MorveltApp/Ui/Tray/TrayStatusItem.h"
#include "MorveltApp/Ui/Updates/QtUpdateFetcher.h"
#include "MorveltApp/Ui/Updates/UpdateDialog.h"
// Windows and what the status menu's sections need of the desktop.
#include <QFontMetricsF>
#include <optional>

#include "MorveltApp/Core/AppRules/XdgApplications.h"
#include "MorveltApp/Ui/HotKeys/HotkeyField.h"

namespace morvelt::ui {

class QtViews final : public app::AppViews {
 public:
  QtViews();
  ~QtViews() override;
  QtViews(const QtViews&) = delete;
  QtViews& operator=(const QtViews&) = delete;

  [[nodiscard]] app::StatusItem& statusItem() noexcept override { return tray_; }
  [[nodiscard]] TrayStatusItem& tray() noexcept { return tray_; }
  // Shows the About window, building it on first use.
  void showAbout() override;
  [[nodiscard]] AboutWindow* about() const noexcept { return about_.get(); }

  [[nodiscard]] app::UpdateFetcher& updateFetcher() noexcept { return fetcher_; }
  [[nodiscard]] app::UpdateView& updateView() noexcept { return updateDialog_; }

  // The heads-up display's window and the transform menu.
  [[nodiscard]] app::CorrectionHUDView* hudView() override { return &hud_; }
  [[nodiscard]] app::TransformMenuView* transformMenuView() override { return &transformMenu_; }
  [[nodiscard]] double primaryScreenMaxY() const override { return QtCorrectionHUDView::primaryMaxY(); }
  [[nodiscard]] QtCorrectionHUDView& hud() noexcept { return hud_; }
  // MARK: Windows and what the status menu's sections need of the desktop
  std::unique_ptr<app::PreferencesView> makePreferencesWindow(app::PreferencesWindowController& controller) override;
  std::unique_ptr<app::AppRulesView> makeAppRulesWindow(app::AppRulesController& controller) override;
  std::unique_ptr<app::OnboardingView> makeOnboardingWindow(app::OnboardingWindowController& controller) override;
  // The icon of the application's desktop entry, from the icon theme (or the path the entry names).
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> applicationIcon(std::string_view appID, int side) override;
  // In the menus' font.
  [[nodiscard]] double menuTextWidth(std::string_view text) override;
  [[nodiscard]] std::vector<double> menuTextAdvances(std::string_view text) override;
  // A warning box in front, its destructive button first.
  void ask(const Question& question, std::function<void(bool)> answer) override;
  // The user's browser (`WebBrowser`), for http and https only.
  bool openURL(const std::string& address) override;
  // The desktop entries the icons are looked up in.
  void setApplications(std::shared_ptr<app::XdgApplications> applications) { applications_ = std::move(applications); }
  // Lets go of the global chords while a chord field records (the hot-key centre's suspend).
  void setChordSuspend(HotkeyField::Suspend suspend) { suspend_ = std::move(suspend); }

 private:
  TrayStatusItem tray_;
  std::unique_ptr<AboutWindow> about_;
  QtUpdateFetcher fetcher_;
  UpdateDialog updateDialog_;
  QtCorrectionHUDView hud_;
  QtTransformMenuView transformMenu_;
  std::shared_ptr<app::XdgApplications> applications_;
  HotkeyField::Suspend suspend_;
  std::optional<QFontMetricsF> menuMetrics_;
};

}  // namespace morvelt::ui
