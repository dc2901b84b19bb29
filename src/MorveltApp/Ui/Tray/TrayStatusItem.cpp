#include "MorveltApp/Ui/Tray/TrayStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <utility>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/AppIcons.h"
#include "MorveltApp/Ui/Tray/TrayMenu.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

TrayStatusItem::TrayStatusItem(std::filesystem::path iconFolder)
    : iconFolder_(iconFolder.empty() ? AppIcons::folder() : std::move(iconFolder)),
      context_(std::make_unique<QObject>()),
      menu_(std::make_unique<QMenu>()),
      tray_(std::make_unique<QSystemTrayIcon>()) {
  menu_->setToolTipsVisible(true);
  tray_->setContextMenu(menu_.get());
  tray_->setToolTip(QStringLiteral("Morvelt"));
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, context_.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // A left click opens the same menu as the right one.
                     if (reason == QSystemTrayIcon::Trigger && !menu_->isVisible()) menu_->popup(QCursor::pos());
                   });
  QObject::connect(menu_.get(), &QMenu::aboutToShow, context_.get(), [this] {
    if (onOpen_) onOpen_();
  });
  // Rows that came while the menu was open are put in once it closes, after the row chosen (if
  // any) has been taken.
  QObject::connect(menu_.get(), &QMenu::aboutToHide, context_.get(), [this] {
    if (pendingRows_)
      QMetaObject::invokeMethod(
          context_.get(), [this] { rebuild(); }, Qt::QueuedConnection);
  });
}

TrayStatusItem::~TrayStatusItem() {
  tray_->hide();
  tray_->setContextMenu(nullptr);
}

void TrayStatusItem::setIcon(app::StatusSymbol symbol, const std::string& fallbackTitle) {
  // Read from disk on every call: an icon replaced on disk shows at the next state change.
  const bool dark = AppIcons::paletteIsDark();
  QIcon icon = AppIcons::trayIcon(symbol, dark, iconFolder_);
  textFallback_ = icon.isNull();
  if (textFallback_) {
    const std::string title = fallbackTitle.empty() ? l10n::localized(app::textDomain, "Mv") : fallbackTitle;
    icon = AppIcons::textIcon(QString::fromStdString(title), dark);
  }
  tray_->setIcon(icon);
}

void TrayStatusItem::setMenu(std::vector<app::MenuRow> rows) {
  const bool queued = pendingRows_.has_value();
  pendingRows_ = std::move(rows);
  if (queued) return;  // the rebuild already waiting takes the newest rows
  QMetaObject::invokeMethod(
      context_.get(), [this] { rebuild(); }, Qt::QueuedConnection);
}

void TrayStatusItem::rebuild() {
  // Never under the user: an open menu keeps its rows, its highlighted row and its keyboard
  // place until it closes (the rows would go, and the key chosen with them).
  if (!pendingRows_ || menu_->isVisible()) return;
  auto rows = std::move(*pendingRows_);
  pendingRows_.reset();
  TrayMenu::fill(*menu_, rows, AppIcons::paletteIsDark());
}

std::optional<ScreenRect> TrayStatusItem::frame() const {
  const QRect rect = tray_->geometry();
  if (rect.isEmpty()) return std::nullopt;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return std::nullopt;
  const QRect screen = primary->geometry();
  const double bottom = screen.y() + screen.height();
  return ScreenRect{static_cast<double>(rect.x()), bottom - rect.y() - rect.height(), static_cast<double>(rect.width()),
                    static_cast<double>(rect.height())};
}

void TrayStatusItem::show() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    app::DiagnosticLog::write(app::LogLine("app.trayMissing"), app::DiagnosticLog::Channel::correction,
                              app::DiagnosticLog::Level::default_);
  }
  // Shown even without a host: Qt docks the icon once a tray host appears.
  tray_->show();
}

bool TrayStatusItem::trayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace morvelt::ui
