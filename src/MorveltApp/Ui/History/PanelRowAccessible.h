#pragma once
// What a screen reader finds for one row of the history panel's list: a list item named by the
// row's title, described by its state and subtitle, selected when the list shows it selected,
// placed where the row shows, and with the panel's actions on the row (paste, paste as plain
// text, pin, delete; in the queue view move up, move down, remove; on a snippet row paste). An
// action runs through the panel's controller, which first makes the row the selection. It
// stands for the row at its position and keeps the list weakly: a row beyond the list's end,
// or of a list that is gone, is no longer valid.

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QStringList>

namespace morvelt::ui {

class PanelListView;

class PanelRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PanelRowAccessible(PanelListView* list, int row);

  [[nodiscard]] bool isValid() const override;
  [[nodiscard]] QObject* object() const override;
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int childCount() const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
  [[nodiscard]] QString text(QAccessible::Text kind) const override;
  void setText(QAccessible::Text kind, const QString& text) override;
  [[nodiscard]] QRect rect() const override;
  [[nodiscard]] QAccessible::Role role() const override;
  [[nodiscard]] QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // The actions, named by their localised titles.
  [[nodiscard]] QStringList actionNames() const override;
  [[nodiscard]] QString localizedActionName(const QString& name) const override;
  [[nodiscard]] QString localizedActionDescription(const QString& name) const override;
  void doAction(const QString& name) override;
  [[nodiscard]] QStringList keyBindingsForAction(const QString& name) const override;

  [[nodiscard]] int row() const noexcept { return row_; }

 private:
  QPointer<PanelListView> list_;
  int row_;
};

}  // namespace morvelt::ui
