/*
 * Builds a row of exclusive, checkable tool buttons and describes it to screen readers as a tab
 * list. The constructor installs an accessibility factory, which recognises the bar and its direct
 * child buttons by type and parent. The caller adds the tabs one by one, then calls finish; the
 * stretch added there balances the one from the constructor and centres the tabs.
 */
#include "MorveltApp/Ui/Settings/SettingsTabBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

namespace morvelt::ui {
namespace {

// The row: a page tab list, its children the tab buttons.
class TabListAccessible final : public QAccessibleWidget {
 public:
  explicit TabListAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
};

// One tab: a page tab named by its title, selected while its page shows; "press" opens it.
class TabAccessible final : public QAccessibleWidget {
 public:
  explicit TabAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

  [[nodiscard]] QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = button()->accessibleName();
      return name.isEmpty() ? button()->text() : name;
    }
    return QAccessibleWidget::text(t);
  }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = button()->isChecked();
    return state;
  }
  [[nodiscard]] QStringList actionNames() const override {
    return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
  }
  // Goes through click(), so the exclusive group switches tabs as it does for the mouse; pressing
  // the open tab leaves it checked.
  void doAction(const QString& action) override {
    if (action == pressAction() && button()->isEnabled()) button()->click();
  }

 private:
  [[nodiscard]] QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// Qt asks this factory about objects of the whole application, so anything but the bar and its
// buttons gets nullptr, which lets Qt look further. The bar is found with dynamic_cast because it
// declares no Q_OBJECT, which qobject_cast needs.
QAccessibleInterface* accessibleOf(const QString&, QObject* object) {
  if (auto* bar = dynamic_cast<SettingsTabBar*>(object)) return new TabListAccessible(bar);
  if (auto* button = qobject_cast<QToolButton*>(object);
      button != nullptr && dynamic_cast<SettingsTabBar*>(button->parentWidget()) != nullptr) {
    return new TabAccessible(button);
  }
  return nullptr;
}

}  // namespace

SettingsTabBar::SettingsTabBar(QWidget* parent)
    : QWidget(parent), line_(new QHBoxLayout(this)), buttons_(new QButtonGroup(this)) {
  // The factory is registered for the whole process, so a second bar must not install it again.
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(accessibleOf); });
  setObjectName(QStringLiteral("tabBar"));
  line_->setContentsMargins(8, 6, 8, 4);
  line_->setSpacing(2);
  line_->addStretch(1);
  buttons_->setExclusive(true);
}

QToolButton* SettingsTabBar::addTab(const QString& title, const QIcon& icon, int id) {
  auto* button = new QToolButton(this);
  button->setText(title);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  if (!icon.isNull()) {
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  // A screen reader hears which tab is open now.
  connect(button, &QToolButton::toggled, this, [button] {
    QAccessible::State changed;
    // The event's state names which flags changed, not their new values, so it is set for the tab
    // being closed as well; the reader gets the value from state().
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
  });
  buttons_->addButton(button, id);
  line_->addWidget(button);
  return button;
}

void SettingsTabBar::finish() { line_->addStretch(1); }

}  // namespace morvelt::ui
