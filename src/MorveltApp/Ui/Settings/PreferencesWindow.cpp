#include "MorveltApp/Ui/Settings/PreferencesWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMessageBox>
#include <QVBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/ClipboardPaneView.h"
#include "MorveltApp/Ui/Settings/ExceptionsPaneView.h"
#include "MorveltApp/Ui/Settings/GeneralPaneView.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/ShortcutsPaneView.h"
#include "MorveltApp/Ui/Settings/SnippetEditorView.h"
#include "MorveltApp/Ui/Settings/TransformsPaneView.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

using app::SettingsTab;

namespace {

int position(SettingsTab tab) { return static_cast<int>(tab); }

}  // namespace

PreferencesWindow::PreferencesWindow(app::PreferencesWindowController& controller,
                                     const ChordRecorderFactory& recorders)
    : QWidget(nullptr, Qt::Window), controller_(controller) {
  setWindowTitle(localized("Morvelt Settings"));
  setObjectName(QStringLiteral("MorveltSettings"));
  resize(width, height);
  setMinimumSize(width, minimumHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 0);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  tabs_->setUsesScrollButtons(true);
  layout->addWidget(tabs_);

  general_ = new GeneralPaneView(controller_.general());
  shortcuts_ = new ShortcutsPaneView(controller_.shortcuts(), recorders);
  clipboard_ = new ClipboardPaneView(controller_.clipboard());
  exceptions_ = new ExceptionsPaneView(controller_.exceptionsPane(), [this] { controller_.openAppRules(); });
  transforms_ = new TransformsPaneView(controller_.transformsPane());
  snippets_ = new SnippetEditorView(*controller_.snippetEditor());
  const std::pair<SettingsTab, QWidget*> panes[] = {
      {SettingsTab::general, general_},       {SettingsTab::shortcuts, shortcuts_},
      {SettingsTab::clipboard, clipboard_},   {SettingsTab::exceptions, exceptions_},
      {SettingsTab::transforms, transforms_}, {SettingsTab::snippets, snippets_},
  };
  for (const auto& [tab, pane] : panes) {
    const auto name = app::iconName(tab);
    const auto icon = QIcon::fromTheme(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    tabs_->addTab(PaneStyle::scrolling(pane), icon, qt(app::title(tab)));
  }
  tabs_->setCurrentIndex(position(controller_.tabMemory.initialTab()));
  // Installed after the first selection, so building the window stores nothing.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(app::allSettingsTabs.size())) {
      controller_.tabSelected(app::allSettingsTabs[static_cast<std::size_t>(index)]);
    }
  });

  confirmClose = [this](const QString& warning) {
    QMessageBox box(QMessageBox::Warning, localized("Morvelt Settings"), warning, QMessageBox::NoButton, this);
    auto* close = box.addButton(localized("Close"), QMessageBox::AcceptRole);
    box.addButton(localized("Keep Open"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == close;
  };
}

app::PreferencesWindowController::ViewFactory PreferencesWindow::factory(ChordRecorderFactory recorders) {
  return [recorders = std::move(recorders)](app::PreferencesWindowController& controller) {
    return std::unique_ptr<app::PreferencesView>(new PreferencesWindow(controller, recorders));
  };
}

void PreferencesWindow::selectTab(SettingsTab tab) { tabs_->setCurrentIndex(position(tab)); }

void PreferencesWindow::present() {
  show();
  raise();
  activateWindow();
}

void PreferencesWindow::transformsChanged() { transforms_->render(); }

void PreferencesWindow::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // Nothing of the window reaches the panes any more; it goes once its own events are done.
  for (auto* child : findChildren<QObject*>()) child->blockSignals(true);
  hide();
  deleteLater();
}

void PreferencesWindow::closeEvent(QCloseEvent* event) {
  if (disposed_) {
    event->accept();
    return;
  }
  // A field being edited hands its text over first (its editing ends with the focus).
  if (auto* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  if (const auto warning = controller_.closeWarning()) {
    if (confirmClose && !confirmClose(qt(*warning))) {
      event->ignore();
      return;
    }
  }
  event->accept();
  controller_.windowWillClose();
}

std::vector<QWidget*> PreferencesWindow::keyboardControls(SettingsTab tab) const {
  switch (tab) {
    case SettingsTab::general: return general_->keyboardOrder();
    case SettingsTab::shortcuts: return shortcuts_->keyboardOrder();
    case SettingsTab::clipboard: return clipboard_->keyboardOrder();
    case SettingsTab::exceptions: return exceptions_->keyboardOrder();
    case SettingsTab::transforms: return transforms_->keyboardOrder();
    case SettingsTab::snippets: return snippets_->keyboardOrder();
  }
  return {};
}

}  // namespace morvelt::ui
