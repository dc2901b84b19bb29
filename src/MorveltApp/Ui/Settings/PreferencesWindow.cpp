#include "MorveltApp/Ui/Settings/PreferencesWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>

#include <QIcon>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/WindowPlacement.h"
#include "MorveltApp/Ui/Settings/ClipboardPaneView.h"
#include "MorveltApp/Ui/Settings/ExceptionsPaneView.h"
#include "MorveltApp/Ui/Settings/GeneralPaneView.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "MorveltApp/Ui/Settings/SettingsTabBar.h"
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
  resize(standardWidth, standardHeight);
  setMinimumSize(standardWidth, smallestHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The tab bar: one button per tab, its icon above its title when the icon theme has one.
  auto* bar = new SettingsTabBar(this);
  tabButtons_ = bar->buttons();
  pages_ = new QStackedWidget(this);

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
    bar->addTab(qt(app::title(tab)), QIcon::fromTheme(QString::fromLatin1(name.data(), static_cast<int>(name.size()))),
                position(tab));
    pages_->addWidget(PaneStyle::scrolling(pane));
  }
  bar->finish();
  layout->addWidget(bar);
  layout->addWidget(PaneStyle::separator(this));
  layout->addWidget(pages_, 1);

  // Never narrower than the tab bar and the widest pane need, whatever the language: their
  // texts are never cut.
  ensurePolished();
  int needed = bar->sizeHint().width();
  for (int i = 0; i < pages_->count(); ++i) {
    auto* area = static_cast<QScrollArea*>(pages_->widget(i));
    needed = std::max(
        needed, area->widget()->minimumSizeHint().width() + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
  }
  if (needed > standardWidth) {
    setMinimumSize(needed, smallestHeight);
    resize(needed, standardHeight);
  }

  // Tab walks each pane's controls in its order (set here, once the panes are in the window).
  for (const auto tab : app::allSettingsTabs) {
    const auto order = keyboardControls(tab);
    setTabOrder(tabButtons_->button(static_cast<int>(app::allSettingsTabs.size()) - 1), order.front());
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  }

  const int initial = position(controller_.tabMemory.initialTab());
  tabButtons_->button(initial)->setChecked(true);
  pages_->setCurrentIndex(initial);
  // Installed after the first selection, so building the window stores nothing. A tab shows
  // its page whenever its button is checked: by a click, the keyboard, or a screen reader's
  // action (its "Toggle" checks the button without clicking it).
  connect(tabButtons_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
    if (checked) choose(index);
  });
  const auto cycle = [this](int step) {
    const int count = static_cast<int>(app::allSettingsTabs.size());
    choose((pages_->currentIndex() + step + count) % count);
  };
  for (const auto& [keys, step] :
       {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1}, std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [cycle, step = step] { cycle(step); });
  }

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

void PreferencesWindow::choose(int index) {
  if (index < 0 || index >= static_cast<int>(app::allSettingsTabs.size())) return;
  tabButtons_->button(index)->setChecked(true);
  if (pages_->currentIndex() == index) return;
  pages_->setCurrentIndex(index);
  controller_.tabSelected(app::allSettingsTabs[static_cast<std::size_t>(index)]);
}

void PreferencesWindow::selectTab(SettingsTab tab) { choose(position(tab)); }

SettingsTab PreferencesWindow::currentTab() const {
  return app::allSettingsTabs[static_cast<std::size_t>(pages_->currentIndex())];
}

QToolButton* PreferencesWindow::tabButton(SettingsTab tab) const {
  return static_cast<QToolButton*>(tabButtons_->button(position(tab)));
}

void PreferencesWindow::present() {
  // A window is built for each opening: it opens centred on the screen the user works on.
  if (!isVisible()) WindowPlacement::centreOnPointerScreen(*this);
  show();
  raise();
  activateWindow();
  // The keyboard starts in the open pane, not on the tab bar.
  const auto order = keyboardControls(currentTab());
  if (!order.empty() && !isAncestorOf(QApplication::focusWidget()))
    order.front()->setFocus(Qt::ActiveWindowFocusReason);
}

void PreferencesWindow::transformsChanged() { transforms_->render(); }

void PreferencesWindow::historyKeyChanged() { clipboard_->showNewHistory(); }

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
