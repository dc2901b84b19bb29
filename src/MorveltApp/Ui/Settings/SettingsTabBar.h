#pragma once
// The settings window's row of tabs: one tool button per tab (its icon above its title when the
// icon theme has one), exactly one of them checked. A screen reader finds what a tab bar is,
// a page tab list whose children are page tabs, the open one selected, each opened by its
// "press" action; a checkable button would be read out as a check box.

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>
#include <QWidget>

namespace morvelt::ui {

class SettingsTabBar final : public QWidget {
 public:
  explicit SettingsTabBar(QWidget* parent);

  // Adds a tab at the end, under the number `id` of the button group.
  QToolButton* addTab(const QString& title, const QIcon& icon, int id);
  // Closes the row (its tabs stand together in the middle).
  void finish();
  [[nodiscard]] QButtonGroup* buttons() const noexcept { return buttons_; }

 private:
  QHBoxLayout* line_;
  QButtonGroup* buttons_;
};

}  // namespace morvelt::ui
