#pragma once
// What a screen reader finds for the history panel's list: a list whose children are its rows
// (`PanelRowAccessible`, one per position, made when first asked for and kept while the list
// lives), so that each row offers the panel's own actions rather than a generic toggle. The
// list's selection and focus notices name their row by its position, as the rows are counted
// here.

#include <QAccessibleWidget>

#include <map>

namespace morvelt::ui {

class PanelListView;

class PanelListAccessible final : public QAccessibleWidget {
 public:
  explicit PanelListAccessible(PanelListView* list);
  ~PanelListAccessible() override;
  PanelListAccessible(const PanelListAccessible&) = delete;
  PanelListAccessible& operator=(const PanelListAccessible&) = delete;

  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  [[nodiscard]] QAccessibleInterface* focusChild() const override;

  // Installs the factory that gives the panel's lists this interface; once per process.
  static void install();

 private:
  [[nodiscard]] PanelListView* list() const;

  mutable std::map<int, QAccessible::Id> rows_;
};

}  // namespace morvelt::ui
