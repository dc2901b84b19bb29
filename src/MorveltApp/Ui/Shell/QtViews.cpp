#include "MorveltApp/Ui/Shell/QtViews.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QUrl>
#include <cmath>

#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Ui/AppRules/AppRulesWindow.h"
#include "MorveltApp/Ui/HotKeys/HotkeyChordRecorder.h"
#include "MorveltApp/Ui/Onboarding/OnboardingWindow.h"
#include "MorveltApp/Ui/Settings/PreferencesWindow.h"
#include "MorveltApp/Ui/Shell/WebBrowser.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Linux/Icons/LinuxAppIcon.h"

namespace morvelt::ui {

QtViews::QtViews() = default;
QtViews::~QtViews() = default;

void QtViews::showAbout() {
  if (!about_) about_ = std::make_unique<AboutWindow>();
  about_->show();
}

std::unique_ptr<app::PreferencesView> QtViews::makePreferencesWindow(app::PreferencesWindowController& controller) {
  return PreferencesWindow::factory(HotkeyChordRecorder::factory(suspend_))(controller);
}

std::unique_ptr<app::AppRulesView> QtViews::makeAppRulesWindow(app::AppRulesController& controller) {
  return AppRulesWindow::factory()(controller);
}

std::unique_ptr<app::OnboardingView> QtViews::makeOnboardingWindow(app::OnboardingWindowController& controller) {
  return std::make_unique<OnboardingWindow>(controller, suspend_);
}

std::optional<std::vector<std::uint8_t>> QtViews::applicationIcon(std::string_view appID, int side) {
  if (!applications_ || !app::AppIdentifier::isSafe(appID)) return std::nullopt;
  const auto name = applications_->iconName(appID);
  if (!name || name->empty()) return std::nullopt;
  // A desktop entry names a theme icon, or a file by its absolute path: another program's file,
  // read and drawn off this thread, only when it is a regular file, and waited for briefly.
  return linux_icons::LinuxAppIcon::drawIcon(*name, side);
}

double QtViews::menuTextWidth(std::string_view text) {
  if (!menuMetrics_) menuMetrics_.emplace(QApplication::font("QMenu"));
  return menuMetrics_->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::vector<double> QtViews::menuTextAdvances(std::string_view text) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // One layout of the whole text; the width of each beginning is where the caret would stand.
  QTextLayout layout(shown, QApplication::font("QMenu"));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
  std::vector<double> advances;
  if (!line.isValid()) return advances;
  const double start = line.cursorToX(0);
  int position = 0;
  double widest = 0;
  unicode::forEachGrapheme(text, [&](std::string_view character) {
    position += static_cast<int>(unicode::utf16Length(character));
    // Right-to-left runs move the caret back: a beginning is never narrower than a shorter one.
    widest = std::max(widest, std::abs(line.cursorToX(position) - start));
    advances.push_back(widest);
    return true;
  });
  return advances;
}

void QtViews::ask(const Question& question, std::function<void(bool)> answer) {
  QMessageBox box(question.destructive ? QMessageBox::Warning : QMessageBox::Question, QStringLiteral("Morvelt"),
                  QString::fromStdString(question.message));
  box.setInformativeText(QString::fromStdString(question.details));
  auto* confirm = box.addButton(QString::fromStdString(question.confirm),
                                question.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
  auto* cancel = box.addButton(QString::fromStdString(question.cancel), QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.raise();
  box.activateWindow();
  box.exec();
  answer(box.clickedButton() == confirm);
}

bool QtViews::openURL(const std::string& address) {
  // The web browser takes only a valid http or https address.
  return WebBrowser::open(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace morvelt::ui
